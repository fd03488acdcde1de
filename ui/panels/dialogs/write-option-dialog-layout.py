#!/usr/bin/env python3
"""Writes the options window's layout, Shared/resources/UI/Layout/Layout_OptionDialog.layout.

Run from the repository root; the file is committed, so this runs only when
the geometry changes. Every window here is made by the dialog in code, so all
entries are <Child>. The window is 690 x 460: the tab headers in a row at the
top, the tab pages in the stack below them (over the dark panel drawn at
(5, 38)), Reset and Help with the version text at the bottom left, OK and
Cancel at the bottom right.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from layoutwriter import child, write_layout  # noqa: E402

WIDTH, HEIGHT = 690, 460
STACK = (5, 38, 680, 372)
ROW_Y = 422


def main():
    nodes = [
        child("Tab Parent", (10, 11, 670, 27)),
        child("Option Tab Stack", STACK),
        child("Reset Button", (10, ROW_Y + 2, 20, 20)),
        child("Help Button", (38, ROW_Y + 2, 20, 20)),
        child("Version Text", (70, ROW_Y + 6, 300, 14)),
        child("OK Button", (612, ROW_Y, 24, 24)),
        child("Cancel Button", (648, ROW_Y, 24, 24)),
    ]
    write_layout("Layout_OptionDialog", WIDTH, HEIGHT, nodes)


if __name__ == "__main__":
    main()
