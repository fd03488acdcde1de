#!/usr/bin/env python3
"""Draws the tapped-source list's background into Shared/resources/UI/png.

The list tints the image with one palette colour, so only alpha matters here:
two rounded panels of 340 x 116, one per column of four rows, a stronger band
under the headers and rows alternately lighter and darker. The list takes the
image's size as its own.

Run from the repository root; the file is committed, so this runs only when
the look changes.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join("ui", "widgets"))
from pngmask import coverage, write_alpha  # noqa: E402

ROW_W, ROW_H = 340, 25
COLUMN_GAP = 10
HEADER_H = 16
ROWS = 4
W, H = 2 * ROW_W + COLUMN_GAP, HEADER_H + ROWS * ROW_H
RADIUS = 4.0


def inside_panel(x, y):
    """Whether (x, y) lies in one of the two rounded column panels."""
    for left in (0, ROW_W + COLUMN_GAP):
        lx, ly = x - left, y
        if not (0 <= lx <= ROW_W and 0 <= ly <= H):
            continue
        cx = min(max(lx, RADIUS), ROW_W - RADIUS)
        cy = min(max(ly, RADIUS), H - RADIUS)
        if (lx - cx) ** 2 + (ly - cy) ** 2 <= RADIUS * RADIUS:
            return True
    return False


def level(y):
    """The panel's alpha on pixel row y: header band, then alternating rows."""
    if y < HEADER_H:
        return 255
    return 200 if (y - HEADER_H) // ROW_H % 2 == 0 else 140


def background():
    shape = coverage(W, H, inside_panel)
    return [[shape[y][x] * level(y) // 255 for x in range(W)] for y in range(H)]


def main():
    write_alpha("Sondrel-List-Background", background())


if __name__ == "__main__":
    main()
