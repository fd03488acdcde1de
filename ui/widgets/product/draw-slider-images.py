#!/usr/bin/env python3
"""Draws the product slider's parentheses around its knob into Shared/resources/UI/png.

Run from the repository root; the files are committed, so this runs only when
the look changes. Each image is 21 x 21, centred on the 7 x 7 knob: two
arcs, one each side of the knob along the slider's axis.
"""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngmask import grid, write  # noqa: E402

SIZE = 21
ACTIVE = (0xE0, 0xE6, 0xEC)
INACTIVE = (0x70, 0x76, 0x7C)


def parentheses(colour, vertical):
    rows = grid(SIZE, SIZE, colour + (0,))
    c = (SIZE - 1) / 2.0
    for y in range(SIZE):
        for x in range(SIZE):
            along, across = (y - c, x - c) if vertical else (x - c, y - c)
            r = math.hypot(along, across)
            # A ring of radius 8, kept where it lies within 45 degrees of the axis.
            if abs(r - 8.0) < 0.8 and abs(along) >= abs(across):
                a = int(255 * (1.0 - abs(r - 8.0) / 0.8))
                rows[y][x] = colour + (a,)
    return rows


def main():
    for vertical, suffix in ((False, "horizontal"), (True, "vertical")):
        write("slider_parentheses_" + suffix, parentheses(ACTIVE, vertical))
        write("slider_parentheses_" + suffix + "_disabled", parentheses(INACTIVE, vertical))


if __name__ == "__main__":
    main()
