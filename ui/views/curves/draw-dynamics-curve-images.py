#!/usr/bin/env python3
"""Draws the transfer-curve editors' joint, knee-handle and zoom images into
Shared/resources/UI/png.

Run from the repository root; the files are committed, so this runs only when
the look changes. Every image is a plain mask in one colour on a clear ground.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
from pngmask import coverage, write_alpha  # noqa: E402

DIR = os.path.join("Panel", "Dynamics", "DynamicsCurve")
BAND = (236, 150, 60)
GREY = (120, 120, 120)


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def node(letter, selected):
    """A 15 x 15 ring (filled when selected) with an optional letter cut out."""
    c = 7.5
    outer = disc(c, c, 7.0) if selected else ring(c, c, 5.5, 7.0)

    def inside(x, y):
        if not outer(x, y):
            return False
        if not selected:
            return True
        if letter == "c":
            d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
            return not (2.0 <= d <= 3.5 and x <= c + 1.5)
        if letter == "l":
            return not ((5.5 <= x <= 7.0 and 4.0 <= y <= 11.0) or (5.5 <= x <= 10.0 and 9.5 <= y <= 11.0))
        return True

    return coverage(15, 15, inside)


def knee(pointing_left):
    """A 5 x 11 wedge whose point faces the joint."""
    def inside(x, y):
        t = x / 5.0 if pointing_left else (5.0 - x) / 5.0
        return abs(y - 5.5) <= 5.5 * t

    return coverage(5, 11, inside)


def sign(plus):
    c = 6.5

    def inside(x, y):
        if not disc(c, c, 6.5)(x, y):
            return False
        bar = 5.5 <= y <= 7.5 and 3.0 <= x <= 10.0
        stem = plus and 5.5 <= x <= 7.5 and 3.0 <= y <= 10.0
        return not (bar or stem)

    return coverage(13, 13, inside)


def plate(x, y):
    return 1.0 <= x <= 35.0 and 1.0 <= y <= 17.0


write_alpha(os.path.join(DIR, "dyn_small_node_band_1"), coverage(7, 7, disc(3.5, 3.5, 3.0)), BAND)
write_alpha(os.path.join(DIR, "dyn_small_node_disabled"), coverage(7, 7, disc(3.5, 3.5, 3.0)), GREY)
for letter, stem in (("", "blank"), ("c", "c"), ("l", "l")):
    middle = "curve_node_blank" if stem == "blank" else stem + "_node"
    write_alpha(os.path.join(DIR, "dyn_%s_band_1_available" % middle), node(letter, False), BAND)
    write_alpha(os.path.join(DIR, "dyn_%s_band_1_selected" % middle), node(letter, True), BAND)
write_alpha(os.path.join(DIR, "dyn_knee_left_band_1"), knee(False), BAND)
write_alpha(os.path.join(DIR, "dyn_knee_right_band_1"), knee(True), BAND)
write_alpha(os.path.join(DIR, "dyn_curve_zoom_background_normal"),
            [[120 if a else 0 for a in row] for row in coverage(37, 19, plate)], (30, 31, 33))
write_alpha(os.path.join("seq", "Seq BTN Track Add"), sign(True))
write_alpha(os.path.join("seq", "Seq BTN Track Delete"), sign(False))
