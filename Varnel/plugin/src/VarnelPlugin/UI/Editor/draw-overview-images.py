#!/usr/bin/env python3
"""Draws the metering overview's pictures into Shared/resources/UI/png: the
bottom button strip, the panel tab button and the two logos.

Run from the repository root; the files are committed, so this runs only when
the look changes.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "..", "..", "ui",
                                "widgets"))
from pngmask import write  # noqa: E402

GREEN = (191, 255, 128)
GROUND = (15, 23, 6)
RIM = (62, 84, 40)


def strip(w, h):
    """The button strip: a 284-pixel plate for the logo and buttons, then a rail."""
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            if y == 0:
                row.append(RIM + (255,))
            elif x < 284:
                row.append(GROUND + (255,) if y > 1 else GREEN + (60,))
            else:
                row.append(GROUND + (200,) if y < h - 1 else RIM + (255,))
        rows.append(row)
    return rows


def tab(w, h):
    """A tab open at the bottom: rim on three sides, a dark face."""
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            corner = y < 2 and (x < 2 - y or x > w - 3 + y)
            if corner:
                row.append((0, 0, 0, 0))
            elif y == 0 or x == 0 or x == w - 1:
                row.append(GREEN + (140,))
            else:
                row.append(GROUND + (235,))
        rows.append(row)
    return rows


def mark(w, h, bars):
    """A logo plate: bars given as (x0, x1, y0, y1) in the light accent."""
    rows = [[(0, 0, 0, 0)] * w for _ in range(h)]
    for x0, x1, y0, y1 in bars:
        for y in range(y0, y1):
            for x in range(x0, x1):
                rows[y][x] = GREEN + (220,)
    return rows


def main():
    write("OverviewButtonFrame", strip(300, 30))
    write("ModuleTabButton", tab(16, 25))
    # Product mark: five rising bars, like a level display.
    write("ormelin_logo", mark(104, 34, [(8 + 14 * i, 18 + 14 * i, 26 - 4 * i, 30) for i in range(5)]))
    # Maker mark: a T over a rule.
    write("tessaly_logo", mark(64, 34, [(12, 52, 8, 12), (28, 36, 12, 26), (12, 52, 28, 30)]))


if __name__ == "__main__":
    main()
