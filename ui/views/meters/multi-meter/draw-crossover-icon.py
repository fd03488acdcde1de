#!/usr/bin/env python3
"""Draws the multi-meter view's crossover selection picture,
Shared/resources/UI/png/Icons/IconCrossover.png: a low band falling and a high
band rising, crossing in the middle, in grey on a clear ground.

Run from the repository root; the file is committed, so this runs only when
the look changes.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "widgets"))
from pngmask import coverage, write_alpha  # noqa: E402

W, H = 22, 16
GREY = (170, 170, 170)
HALF_WIDTH = 0.75


def near_segment(x, y, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    px, py = ax + t * dx - x, ay + t * dy - y
    return px * px + py * py <= HALF_WIDTH * HALF_WIDTH


def near_path(points):
    return lambda x, y: any(near_segment(x, y, a, b) for a, b in zip(points, points[1:]))


low = near_path([(1.5, 4.5), (7.5, 4.5), (15.5, 13.5)])
high = near_path([(6.5, 13.5), (14.5, 4.5), (20.5, 4.5)])
write_alpha(os.path.join("Icons", "IconCrossover"), coverage(W, H, lambda x, y: low(x, y) or high(x, y)), GREY)
