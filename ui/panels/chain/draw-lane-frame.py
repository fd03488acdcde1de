#!/usr/bin/env python3
"""Draws the signal-chain lane's background, Shared/resources/UI/png/Signal
Chain/module_lane_frame.png: a dark rounded well, 530 x 118 (six tiles of
80 x 95 with their gaps and the right margin), with a one-pixel rim and a
faint shade towards the top.

Run from the repository root; the file is committed, so this runs only when
the look changes.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
from pngmask import coverage, in_plate, write  # noqa: E402

W, H = 530, 118
RADIUS = 6.0
FILL_TOP = (30, 31, 34)
FILL_BOTTOM = (20, 21, 23)
RIM = (58, 60, 64)


def main():
    outer = coverage(W, H, lambda x, y: in_plate(W, H, RADIUS, x, y))
    inner = coverage(W, H, lambda x, y: in_plate(W, H, RADIUS, x, y, 1.0))
    rows = []
    for y in range(H):
        t = y / (H - 1)
        fill = tuple(round(FILL_TOP[c] * (1 - t) + FILL_BOTTOM[c] * t) for c in range(3))
        row = []
        for x in range(W):
            i = inner[y][x] / 255
            colour = tuple(round(RIM[c] * (1 - i) + fill[c] * i) for c in range(3))
            row.append(colour + (outer[y][x],))
        rows.append(row)
    write(os.path.join("Signal Chain", "module_lane_frame"), rows)


if __name__ == "__main__":
    main()
