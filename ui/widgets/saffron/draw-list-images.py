#!/usr/bin/env python3
"""Draws the combo box and menu masks into Shared/resources/UI/png.

Run from the repository root; the files are committed, so this runs only when
the look changes. Each image is a white mask: the widgets tint a copy of it
with a palette colour and keep each pixel's alpha.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngmask import flip_rows, grid, write  # noqa: E402

ON = (255, 255, 255, 255)
OFF = (255, 255, 255, 0)


def triangle_down(w, h, top, rows):
    """A triangle pointing down: `rows` rows from row `top`, centred."""
    p = grid(w, h, OFF)
    c = (w - 1) / 2.0
    for r in range(rows):
        half = rows - 1 - r
        for x in range(w):
            if abs(x - c) <= half + 0.5:
                p[top + r][x] = ON
    return p


def triangle_right(w, h):
    p = grid(w, h, OFF)
    c = (h - 1) // 2
    for y in range(h):
        for x in range(w - abs(y - c)):
            if x < w:
                p[y][x] = ON
    return p


def main():
    # Step buttons 12 x 7 with a 3-row arrow; the button arrow 7 x 4.
    step_down = triangle_down(12, 7, 2, 3)
    arrow = triangle_down(7, 4, 0, 4)
    for prefix in ("SaffronProperComboBox_", "SaffronProperComboBox_Framed_"):
        write(prefix + "MiniButton_UpArrow", flip_rows(step_down))
        write(prefix + "MiniButton_DownArrow", step_down)
        write(prefix + "Button_Arrow", arrow)
    # Submenu arrows 4 x 7.
    write("SaffronProperMenu_RightArrowSelected", triangle_right(4, 7))
    write("SaffronProperMenu_RightArrowUnselected", triangle_right(4, 7))


if __name__ == "__main__":
    main()
