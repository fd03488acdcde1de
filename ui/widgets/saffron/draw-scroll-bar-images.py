#!/usr/bin/env python3
"""Draws the styled scroll bar's arrow masks into Shared/resources/UI/png.

Run from the repository root; the files are committed, so this runs only when
the look changes. Each arrow is a white triangle on a clear ground: the bar
tints it at every palette refresh, keeping each pixel's alpha.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngmask import flip_columns, flip_rows, grid, transpose, write  # noqa: E402

ACROSS = 12   # image size across the bar's axis (drawn 2 pixels in)
ALONG = 16    # image size along the axis (the arrow box)
INK = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def arrow_up():
    """ACROSS wide, ALONG tall: a triangle 4 rows tall, its tip at row 6."""
    p = grid(ACROSS, ALONG, CLEAR)
    for r in range(4):
        half = r + 1
        for x in range(ACROSS // 2 - half, ACROSS // 2 + half):
            p[6 + r][x] = INK
    return p


def main():
    up = arrow_up()
    down = flip_rows(up)
    left = transpose(up)
    right = flip_columns(left)
    for name, pixels in (("Up", up), ("Down", down), ("Left", left), ("Right", right)):
        write("SaffronProperScrollBar_Arrow_" + name, pixels)


if __name__ == "__main__":
    main()
