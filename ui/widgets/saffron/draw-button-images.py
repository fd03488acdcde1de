#!/usr/bin/env python3
"""Draws the styled check box and combo button masks into Shared/resources/UI/png.

Run from the repository root; the files are committed, so this runs only when
the look changes. Every image is a white mask (alpha only) that the widgets
tint with a palette colour.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngmask import mask, write_alpha  # noqa: E402


def link(x, y):
    """Two interlocked rings on the diagonal of a 12 x 12 square."""
    def ring(cx, cy):
        d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
        return 2.2 <= d <= 3.4
    return ring(4.0, 4.0) or ring(7.0, 7.0)


def fill(x, y):
    """A square with its corners cut."""
    return not ((x in (0, 11)) and (y in (0, 11)))


def arrow(pointing_left):
    """A 4 x 7 triangle pointing left or right."""
    def inside(x, y):
        reach = 3 - abs(y - 3)
        return x <= reach if not pointing_left else 3 - x <= reach
    return mask(4, 7, inside)


write_alpha("CheckboxLinkOverlay", mask(12, 12, link))
write_alpha("CheckBox_Fill", mask(12, 12, fill))
write_alpha("SaffronProperComboButtonCycleLeft", arrow(True))
write_alpha("SaffronProperComboButtonCycleRight", arrow(False))
