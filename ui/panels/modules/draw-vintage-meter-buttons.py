#!/usr/bin/env python3
"""Draws the meter-page selection buttons of the vintage module views,
Shared/resources/UI/png/Vintage generic/:
  vint-dyn_spec_curve_{active,inactive}.png  the gain-reduction trace page
  vint-max_spectrum_button_{active,inactive}.png  the spectrum page
A 28 x 18 rounded plate, warm cream while active and dark brown at rest, with
the page's glyph: a trace that dips and recovers, or a row of spectrum bars.

Run from the repository root; the files are committed, so this runs only when
the look changes.
"""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
from pngmask import plate_button, write  # noqa: E402

W, H = 28, 18
RADIUS = 3.5
FOLDER = "Vintage generic"

STATES = {
    # plate fill, plate rim, glyph
    "active": ((226, 208, 168), (255, 240, 205), (70, 40, 18)),
    "inactive": ((62, 44, 30), (104, 80, 58), (196, 176, 140)),
}


def trace_y(x):
    # Flat, a quick dip of gain reduction, a slow recovery.
    if x < 8:
        return 5.0
    if x < 11:
        return 5.0 + (x - 8) * 2.6
    return 5.0 + 7.8 * math.exp(-(x - 11) / 4.0)


def on_trace(x, y):
    return 5 <= x <= 23 and abs(y - trace_y(x)) <= 0.9


BARS = [(6, 8), (9, 5), (12, 7), (15, 10), (18, 9), (21, 12)]  # (left, top)


def on_bars(x, y):
    return any(left <= x <= left + 2 and top <= y <= 14 for left, top in BARS)


for state in STATES:
    write(os.path.join(FOLDER, "vint-dyn_spec_curve_%s" % state), plate_button(W, H, RADIUS, STATES[state], on_trace))
    write(os.path.join(FOLDER, "vint-max_spectrum_button_%s" % state), plate_button(W, H, RADIUS, STATES[state], on_bars))
