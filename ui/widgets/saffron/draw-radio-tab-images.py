#!/usr/bin/env python3
"""Draws the styled radio button and tab masks into Shared/resources/UI/png.

Run from the repository root; the files are committed, so this runs only when
the look changes. Every image is a white mask whose alpha is the shape: the
widgets tint each with a palette colour, keeping the alpha.
"""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngmask import coverage, write_alpha  # noqa: E402


def radio(selected):
    size, c = 13, 6.5
    ring_outer, ring_inner, dot = 6.0, 4.8, 2.6

    def inside(x, y):
        d = math.hypot(x - c, y - c)
        return ring_inner <= d <= ring_outer or (selected and d <= dot)

    return coverage(size, size, inside)


TAB_H = 17
EDGE_W = 6
CORNER = 3.0


def in_rounded_left(x, y, h, r):
    """Inside the area right of a left edge whose top corner is rounded with radius r."""
    if y < r and x < r:
        return math.hypot(x - r, y - r) <= r
    return True


def tab_fill(w, h, r):
    return coverage(w, h, lambda x, y: in_rounded_left(x, y, h, r))


def tab_edge(w, h, r):
    # The one-pixel outline of the rounded left edge: inside the shape, outside it shrunk by one.
    return coverage(w, h, lambda x, y: in_rounded_left(x, y, h, r) and not (
        x >= 1 and y >= 1 and in_rounded_left(x - 1, y - 1, h, r - 1)))


LARGE_H, LARGE_W, LARGE_R = 22, 8, 5.0


def large(left):
    def inside(x, y):
        xx = x if left else LARGE_W - x
        return in_rounded_left(xx, y, LARGE_H, LARGE_R)

    return coverage(LARGE_W, LARGE_H, inside)


def main():
    write_alpha("SaffronProperRadioButton_Off", radio(False))
    write_alpha("SaffronProperRadioButton_On", radio(True))
    for state in ("Active", "Inactive"):
        write_alpha("SaffronProperTab_Left_Edge_" + state, tab_edge(EDGE_W, TAB_H, CORNER))
        write_alpha("SaffronProperTab_Left_Fill_" + state, tab_fill(EDGE_W, TAB_H, CORNER))
        write_alpha("SaffronProperTab_Large_Left_" + state, large(True))
        write_alpha("SaffronProperTab_Large_Right_" + state, large(False))


if __name__ == "__main__":
    main()
