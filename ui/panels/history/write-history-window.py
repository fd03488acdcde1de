#!/usr/bin/env python3
"""Writes the product history window's layout, Shared/resources/UI/Layout/"Layout_HistoryWindow.layout",
and its background, Shared/resources/UI/png/Dialog/Preset/history_window_background.png.

Run from the repository root; both files are committed. The window is 370 x 460: the letter column
and the list fill the top to 79 pixels above the bottom, the buttons sit in the bottom strip, whose
66 pixels (like the 12 at the top and 8 at each side) keep their size when the picture stretches.
"""
import os
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "..", "widgets"))
from layoutwriter import child, write_layout  # noqa: E402
import pngmask  # noqa: E402

W, H = 370, 460
LIST_TOP, LIST_H = 12, H - 79
INDICATOR_W = 14

write_layout("Layout_HistoryWindow", W, H, [
    child("Preset Indicator ListBox", (8, LIST_TOP, INDICATOR_W, LIST_H)),
    child("History List Divider", (8 + INDICATOR_W, LIST_TOP, 1, LIST_H)),
    child("History ListBox", (8 + INDICATOR_W + 1, LIST_TOP, W - 16 - INDICATOR_W, LIST_H)),
])

# The picture: 40 x 100, edges 8, 8, 12, 66 as the window stretches it.
PW, PH = 40, 100
FILL = (46, 48, 52, 255)
STRIP = (36, 37, 40, 255)
RIM = (78, 81, 88, 255)
pixels = []
for y in range(PH):
    row = []
    for x in range(PW):
        if x == 0 or y == 0 or x == PW - 1 or y == PH - 1:
            row.append(RIM)
        elif y >= PH - 66:
            row.append(RIM if y == PH - 66 else STRIP)
        else:
            row.append(FILL)
    pixels.append(row)
pngmask.write(os.path.join("Dialog", "Preset", "history_window_background"), pixels)
