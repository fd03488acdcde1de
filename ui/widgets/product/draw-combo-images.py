#!/usr/bin/env python3
"""Draws the product combo box's drop-down arrow into Shared/resources/UI/png.

Run from the repository root; the file is committed, so this runs only when
the look changes. The arrow is a white mask that the box tints.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngmask import OUT, grid, write  # noqa: E402

DIALOG = os.path.join(OUT, "Dialog")


def main():
    # 8 x 4: a chevron two pixels thick pointing down.
    w, h = 8, 4
    rows = grid(w, h, (255, 255, 255, 0))
    for y in range(h):
        for x in (y, y + 1, w - 1 - y, w - 2 - y):
            if 0 <= x < w:
                rows[y][x] = (255, 255, 255, 255)
    write("options_dropdown_arrow", rows, DIALOG)


if __name__ == "__main__":
    main()
