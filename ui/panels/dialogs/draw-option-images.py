#!/usr/bin/env python3
"""Draws the options window's pictures into Shared/resources/UI/png/Dialog/.

Run from the repository root; the files are committed, so this runs only when
the look changes.

- options_menu_tab_selected.png / options_menu_tab_unselected.png: a tab
  header, 40 x 25, stretched with borders 5 left and right, 3 top and bottom;
  the top corners are rounded within those borders.
- options_menu_light_background.png: the window's 690 x 460 background.
- options_dark_background_selected.png: the panel behind the tab pages, drawn
  at (5, 38), 680 x 372, continuing the selected tab's colour.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
from pngmask import write  # noqa: E402

SELECTED = (58, 64, 70)
UNSELECTED = (92, 99, 106)
EDGE = (150, 158, 166)


def tab(fill, edge):
    w, h = 40, 25
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            # Corners cut on a radius of 3 at the top.
            cx = 3 if x < 3 else (w - 4 if x > w - 4 else x)
            cy = 3 if y < 3 else y
            d2 = (x - cx) ** 2 + (y - cy) ** 2
            if y < 3 and d2 > 9:
                row.append((0, 0, 0, 0))
            elif y == 0 or x == 0 or x == w - 1 or (y < 3 and d2 > 4):
                row.append(edge + (255,))
            else:
                row.append(fill + (255,))
        rows.append(row)
    return rows


def gradient(w, h, top, bottom):
    rows = []
    for y in range(h):
        t = y / (h - 1)
        c = tuple(int(round(a + (b - a) * t)) for a, b in zip(top, bottom))
        rows.append([c + (255,)] * w)
    return rows


def panel(w, h, fill, edge):
    return [[(edge if x in (0, w - 1) or y == h - 1 else fill) + (255,) for x in range(w)] for y in range(h)]


def main():
    folder = os.path.join("Shared", "resources", "UI", "png")
    write("Dialog/options_menu_tab_selected", tab(SELECTED, EDGE), folder)
    write("Dialog/options_menu_tab_unselected", tab(UNSELECTED, EDGE), folder)
    write("Dialog/options_menu_light_background", gradient(690, 460, (154, 162, 169), (118, 126, 133)), folder)
    write("Dialog/options_dark_background_selected", panel(680, 372, SELECTED, EDGE), folder)


if __name__ == "__main__":
    main()
