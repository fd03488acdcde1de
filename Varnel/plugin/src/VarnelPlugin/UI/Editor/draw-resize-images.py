#!/usr/bin/env python3
"""Draws the metering editor's corner handle into Shared/resources/UI/png:
three diagonal grip lines in the frame's rim colour, and the same lines in the
look's green for the hover image.

Run from the repository root; the files are committed, so this runs only when
the look changes.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "..", "..", "ui",
                                "widgets"))
from pngmask import write_alpha  # noqa: E402

SIZE = 16
RIM = (62, 84, 40)
GREEN = (191, 255, 128)


def grip():
    """Lines two pixels wide where x + y is 15, 19 or 23, a pixel in from the edges."""
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            on = x < SIZE - 1 and y < SIZE - 1 and any(x + y in (c, c + 1) for c in (14, 18, 22))
            row.append(255 if on else 0)
        rows.append(row)
    return rows


def main():
    write_alpha("resize_handle", grip(), RIM)
    write_alpha("resize_handle_hover", grip(), GREEN)


if __name__ == "__main__":
    main()
