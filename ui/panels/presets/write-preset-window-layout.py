#!/usr/bin/env python3
"""Writes the product preset window's layout, Shared/resources/UI/Layout/"Layout_PresetWindow.layout".

Run from the repository root; the file is committed, so this runs only when
the layout changes. The window makes every control in code and places them
itself each time it is laid out; the layout names them (<Child>) at their
places in the window's own size, 479 x 493, and keeps the controls that the
product window does not use hidden.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from layoutwriter import child, write_layout  # noqa: E402

W, H = 479, 493
BOTTOM = H - 1 - 9  # the buttons' bottoms
BUTTON_W, BUTTON_H = 65, 20
COMMENT_H = 48


def button_row():
    top = BOTTOM - BUTTON_H
    names = ["Add Button", "Delete Button", "New Folder Button", "Change Folder Button", "Update Button"]
    rows, x = [], 8
    for n in names:
        w = 85 if n == "Change Folder Button" else BUTTON_W
        rows.append(child(n, (x, top, w, BUTTON_H)))
        x += w + 5
    rows.append(child("Close Button", (W - 1 - BUTTON_W - 7, top, BUTTON_W, BUTTON_H)))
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
