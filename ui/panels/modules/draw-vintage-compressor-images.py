#!/usr/bin/env python3
"""Draws the vintage compressor view's pictures under
Shared/resources/UI/png/Vintage generic/:

- vint_sidechain_filt_{active,inactive}.png: the side-chain filter page
  button, a filter response rising from the left and levelling off, on the
  plate of the vintage views' other page buttons (28 x 18, cream while
  active, dark brown at rest; the trace page's button is drawn with those);
- vint_comp_background.png: the view's ground, a dark warm grey that lightens
  towards the top, framed by a thin line.
 Run from
the repository root; the files are committed, so this runs only when the look
changes.
"""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
from pngmask import plate_button, write  # noqa: E402

FOLDER = "Vintage generic"
VIEW_W, VIEW_H = 900, 330
# The plate and states of the vintage views' other page buttons.
W, H = 28, 18
RADIUS = 3.5
STATES = {
    # plate fill, plate rim, glyph
    "active": ((226, 208, 168), (255, 240, 205), (70, 40, 18)),
    "inactive": ((62, 44, 30), (104, 80, 58), (196, 176, 140)),
}


def filter_y(x):
    """A high-pass response: low on the left, rising, flat on the right."""
    return 13.5 - 8.5 / (1.0 + math.exp(-(x - 11.0) / 1.8))


def on_filter(x, y):
    return 5 <= x <= 23 and abs(y - filter_y(x)) <= 0.9


def button(name, state):
    write(os.path.join(FOLDER, name), plate_button(W, H, RADIUS, STATES[state], on_filter))


def background():
    rows = []
    for y in range(VIEW_H):
        f = 1.0 - y / (VIEW_H - 1)
        base = (round(34 + 14 * f), round(32 + 12 * f), round(29 + 9 * f), 255)
        row = [base] * VIEW_W
        if y in (0, VIEW_H - 1):
            row = [(78, 70, 58, 255)] * VIEW_W
        else:
            row = [(78, 70, 58, 255)] + [base] * (VIEW_W - 2) + [(78, 70, 58, 255)]
        rows.append(row)
    write(os.path.join(FOLDER, "vint_comp_background"), rows)


def main():
    for state in STATES:
        button("vint_sidechain_filt_%s" % state, state)
    background()


if __name__ == "__main__":
    main()
