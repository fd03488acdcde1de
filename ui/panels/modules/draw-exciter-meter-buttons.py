#!/usr/bin/env python3
"""Draws the exciter panel's post-filter page buttons under
Shared/resources/UI/png/Icons/MiniSpectrumMeters: exc_lowpass_filt_active.png
and exc_lowpass_filt_inactive.png, a low-pass response (flat, then falling)
on a 20 x 12 button.

Run from the repository root; the files are committed, so this runs only when
the look changes.
"""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
from pngmask import coverage, write_alpha  # noqa: E402

W, H = 20, 12


def response(x):
    """The curve's height in pixels from the top at x: flat to the knee, then a smooth fall."""
    knee = 11.0
    if x <= knee:
        return 3.0
    t = (x - knee) / (W - 2 - knee)
    return 3.0 + 7.0 * (1.0 - math.cos(min(t, 1.0) * math.pi / 2))


def curve(x, y):
    if not 2.0 <= x <= W - 2:
        return False
    return abs(y - response(x)) <= 0.8


alphas = coverage(W, H, curve)
folder = os.path.join("Icons", "MiniSpectrumMeters")
write_alpha(os.path.join(folder, "exc_lowpass_filt_active"), alphas, (120, 200, 255))
write_alpha(os.path.join(folder, "exc_lowpass_filt_inactive"), [[round(a * 0.45) for a in row] for row in alphas],
            (160, 165, 175))
