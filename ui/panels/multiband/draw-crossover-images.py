#!/usr/bin/env python3
"""Draws the crossover view's pictures under Shared/resources/UI/png:
Crossover/solo_and_bypass_mask.png (the dark plate behind a band's bypass and
solo buttons), Crossover/freqmask_small.png and freqmask_large.png (the
plates behind a divider's readout, for three and five characters), and the
pressed and disabled faces of the add and remove band buttons beside the
normal ones (seq/Seq BTN Track Add On.png, ... Disabled.png).

Run from the repository root; the files are committed, so this runs only when
the look changes.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
from pngmask import coverage, write_alpha  # noqa: E402

PLATE = (22, 23, 25)


def rounded(w, h, radius, inset=0.0):
    def inside(x, y):
        left, top, right, bottom = inset, inset, w - inset, h - inset
        cx = min(max(x, left + radius), right - radius)
        cy = min(max(y, top + radius), bottom - radius)
        if not (left <= x <= right and top <= y <= bottom):
            return False
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2

    return coverage(w, h, inside)


def scaled(alphas, factor):
    return [[round(a * factor) for a in row] for row in alphas]


def sign(plus):
    """The 13 x 13 disc with a bar (and a stem for plus) cut out, as the normal faces."""
    c = 6.5

    def inside(x, y):
        if (x - c) ** 2 + (y - c) ** 2 > 6.5 ** 2:
            return False
        bar = 5.5 <= y <= 7.5 and 3.0 <= x <= 10.0
        stem = plus and 5.5 <= x <= 7.5 and 3.0 <= y <= 10.0
        return not (bar or stem)

    return coverage(13, 13, inside)


# The buttons of a band are 14 and 16 pixels wide and 14 high; the plate
# reaches one pixel past them on each side.
write_alpha(os.path.join("Crossover", "solo_and_bypass_mask"), scaled(rounded(18, 16, 4.0), 0.8), PLATE)
write_alpha(os.path.join("Crossover", "freqmask_small"), scaled(rounded(27, 12, 3.0), 0.85), PLATE)
write_alpha(os.path.join("Crossover", "freqmask_large"), scaled(rounded(37, 12, 3.0), 0.85), PLATE)
for name, plus in (("Add", True), ("Delete", False)):
    write_alpha(os.path.join("seq", "Seq BTN Track %s On" % name), sign(plus), (170, 200, 235))
    write_alpha(os.path.join("seq", "Seq BTN Track %s Disabled" % name), scaled(sign(plus), 0.35))
