#!/usr/bin/env python3
"""Writes the product preset window's layout, Shared/resources/UI/Layout/"Layout_PresetWindow.layout".

Run from the repository root; the file is committed, so this runs only when
the layout changes. The window makes every control in code and places them
itself each time it is laid out; the layout names them (<Child>) at their
places in the window's own size, 479 x 493, and keeps the controls that the
product window does not use hidden.

The buttons and the "Show at startup" check box share the bottom row, so
the buttons are narrowed to what their captions need and the check box sits
between Update and Close; its text (a sibling window the check box places
beside itself) must end before Close begins. The window moves the row only
vertically, so these x positions and widths are the ones it shows.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from layoutwriter import child, write_layout  # noqa: E402

W, H = 479, 493
BOTTOM = H - 1 - 9  # the buttons' bottoms
BUTTON_H = 20
COMMENT_H = 48
GAP = 5
# Left to right: (name, width).
ROW = [("Add Button", 40), ("Delete Button", 46), ("New Folder Button", 65), ("Change Folder Button", 85),
       ("Update Button", 46)]
CLOSE_W = 40
CHECK_W, CHECK_H = 25, 15  # the box; its text starts 20 pixels right of the box's left edge
CHECK_TEXT_W = 89          # "Show at startup" in the window's font


def button_row():
    top = BOTTOM - BUTTON_H
    rows, x = [], 8
    for name, w in ROW:
        rows.append(child(name, (x, top, w, BUTTON_H)))
        x += w + GAP
    # Placed again by the window each layout: centred on the row.
    check_x = x
    rows.append(child("Show At Startup CheckBox", (check_x, top + BUTTON_H // 2 - CHECK_H // 2, CHECK_W, CHECK_H)))
    close_x = W - 1 - CLOSE_W - 7
    assert check_x + 20 + CHECK_TEXT_W + GAP <= close_x, "the check box's text would reach Close"
    rows.append(child("Close Button", (close_x, top, CLOSE_W, BUTTON_H)))
    return rows


def nodes():
    top = BOTTOM - BUTTON_H
    comment_top = top - COMMENT_H - 9
    # The background picture is never saved to a layout; the window stretches it.
    out = []
    out.append(child("Preset FileExplorer", (8, 36, W - 16, comment_top - 41)))
    out.append(child("Comment Edit", (8, comment_top, W - 16, COMMENT_H)))
    out += button_row()
    out += [child(n, hidden=True) for n in ("Compare Button", "Attachment Button", "Help Button", "Sort By Label")]
    return out


if __name__ == "__main__":
    write_layout("Layout_PresetWindow", W, H, nodes())
