#!/usr/bin/env python3
"""Draws the product threshold slider's handles into Shared/resources/UI/png.

Run from the repository root; the files are committed, so this runs only when
the look changes. Each handle is 40 x 14: a flat tab with its point on the
side facing the meter (right for the left handle, left for the right one),
in light grey for the enabled handles and dark grey for the disabled ones.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngmask import grid, write  # noqa: E402

W, H = 40, 14
ENABLED = (0xD0, 0xD4, 0xD8)
DISABLED = (0x60, 0x60, 0x60)


def handle(colour, point_right):
    rows = grid(W, H, colour + (0,))
    mid = (H - 1) / 2.0
    for y in range(H):
        # The body, then a point seven pixels long narrowing to the centre row.
        reach = W - 8 + int(7 - abs(y - mid))
        for x in range(reach):
            rows[y][x if point_right else W - 1 - x] = colour + (255,)
    return rows


def main():
    write("ThresholdSlider_Handle_Left", handle(ENABLED, True))
    write("ThresholdSlider_Handle_Right", handle(ENABLED, False))
    write("Panel/Dynamics/disabled_gray_left", handle(DISABLED, True))
    write("Panel/Dynamics/disabled_gray_right", handle(DISABLED, False))


if __name__ == "__main__":
    main()
