#!/usr/bin/env python3
"""Draws the vintage compressor view's pictures under
Shared/resources/UI/png/Vintage generic/:

- vint_sidechain_filt_{active,inactive}.png: the side-chain filter page
  button, a filter response rising from the left and levelling off;
- vint-dyn_spec_curve_{active,inactive}.png: the gain-reduction trace page
  button, a trace dipping and recovering;
- vint_comp_background.png: the view's ground, a dark warm grey that lightens
  towards the top, framed by a thin line.

Buttons are light strokes on a rounded plate, bright when active. Run from
the repository root; the files are committed, so this runs only when the look
changes.
"""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
from pngmask import coverage, write  # noqa: E402

FOLDER = "Vintage generic"
BW, BH = 24, 14
VIEW_W, VIEW_H = 900, 330


def plate(x, y):
    """Inside the button's rounded plate (radius 3)."""
    r = 3.0
    cx = min(max(x, r), BW - r)
    cy = min(max(y, r), BH - r)
    return math.hypot(x - cx, y - cy) <= r


def filter_shape(x):
    """A high-pass response: low on the left, rising, flat on the right."""
    return 11.0 - 7.0 / (1.0 + math.exp(-(x - 9.0) / 1.6))


def trace_shape(x):
    """A gain-reduction trace: level, a dip, a slow recovery."""
    return 4.0 + 6.0 * math.exp(-((x - 9.0) / 3.2) ** 2) * (1.0 if x < 9.0 else math.exp(-(x - 9.0) / 8.0) * 1.4)


def stroke(shape):
    return lambda x, y: 3.0 <= x <= BW - 3.0 and abs(y - shape(x)) <= 0.85


def button(name, shape, active):
    ground = (92, 84, 70) if active else (52, 49, 44)
    ink = (250, 226, 170) if active else (150, 142, 128)
    p = coverage(BW, BH, plate)
    s = coverage(BW, BH, stroke(shape))
    rows = []
    for y in range(BH):
        row = []
        for x in range(BW):
            a, t = p[y][x] / 255.0, s[y][x] / 255.0
            rgb = tuple(round(g * (1 - t) + i * t) for g, i in zip(ground, ink))
            row.append(rgb + (round(255 * a),))
        rows.append(row)
    write(os.path.join(FOLDER, name), rows)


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
    for active in (True, False):
        state = "active" if active else "inactive"
        button("vint_sidechain_filt_%s" % state, filter_shape, active)
        button("vint-dyn_spec_curve_%s" % state, trace_shape, active)
    background()


if __name__ == "__main__":
    main()
