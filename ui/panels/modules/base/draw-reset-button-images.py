#!/usr/bin/env python3
"""Draws the module panels' reset button pictures,
Shared/resources/UI/png/Mid Side Section/reset_button_inactive.png and
reset_button_active.png: a circular arrow turning back, grey at rest and
light while pressed, on a clear ground.

Run from the repository root; the files are committed, so this runs only when
the look changes.
"""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
from pngmask import coverage, write_alpha  # noqa: E402

SIZE = 17
CX = CY = SIZE / 2
RADIUS = 5.2
HALF_WIDTH = 0.85
# The arc leaves a gap around the top right, where the arrow head points.
GAP_FROM, GAP_TO = math.radians(-95), math.radians(-20)
HEAD = [(11.2, 1.6), (15.4, 5.4), (10.0, 6.6)]


def on_arc(x, y):
    dx, dy = x - CX, y - CY
    if abs(math.hypot(dx, dy) - RADIUS) > HALF_WIDTH:
        return False
    a = math.atan2(dy, dx)
    return not (GAP_FROM < a < GAP_TO)


def in_head(x, y):
    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
    s = [side(HEAD[i], HEAD[(i + 1) % 3]) for i in range(3)]
    return all(v >= 0 for v in s) or all(v <= 0 for v in s)


shape = coverage(SIZE, SIZE, lambda x, y: on_arc(x, y) or in_head(x, y))
write_alpha(os.path.join("Mid Side Section", "reset_button_inactive"), shape, (150, 150, 150))
write_alpha(os.path.join("Mid Side Section", "reset_button_active"), shape, (235, 235, 235))
