#!/usr/bin/env python3
"""Writes the application options page's layout, Shared/resources/UI/Layout/Layout_AppOptionTab.layout.

Run from the repository root; the file is committed, so this runs only when
the geometry changes. The page makes its two check boxes, captions included,
in code; the layout places them (<Child>). The page is 585 x 300, the
dialog's page size.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ui", "panels"))
from layoutwriter import child, write_layout  # noqa: E402

PAGE_W, PAGE_H = 585, 300
LEFT, TOP, ROW = 30, 30, 30
BOX = (25, 15)


def page():
    return [
        child("Enabled Segmentation CheckBox", (LEFT, TOP) + BOX),
        child("Playhead Follows CheckBox", (LEFT, TOP + ROW) + BOX),
    ]


if __name__ == "__main__":
    write_layout("Layout_AppOptionTab", PAGE_W, PAGE_H, page())
