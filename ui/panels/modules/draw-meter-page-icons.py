#!/usr/bin/env python3
"""Draws the selection pictures of the maximizer panel's meter pages into
Shared/resources/UI/png/Icons/MiniSpectrumMeters/:

- dyn_spec_curve_{active,inactive}.png: a gain-reduction trace, a level line
  that dips twice;
- max_spectrum_button_{active,inactive}.png: a spectrum, bars falling from
  low to high frequencies under their outline.

Active pictures are light, inactive ones grey; both on a clear ground. Run
from the repository root; the files are committed, so this runs only when the
look changes.
"""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
from pngmask import coverage, near_path, write_alpha  # noqa: E402

W, H = 22, 16
ACTIVE = (225, 230, 235)
INACTIVE = (120, 124, 128)
HALF_WIDTH = 0.8
FOLDER = os.path.join("Icons", "MiniSpectrumMeters")


def trace():
    # Unity gain near the top, two reductions that recover.
    points = [(1.5, 3.5), (5.0, 3.5), (6.5, 10.5), (9.5, 5.0), (11.5, 3.5), (13.5, 3.5), (14.8, 13.0),
              (17.5, 6.0), (20.5, 3.5)]
    line = near_path(points, HALF_WIDTH)
    baseline = lambda x, y: 14.5 <= y <= 15.0 and 1.0 <= x <= 21.0
    return lambda x, y: line(x, y) or baseline(x, y)


def spectrum():
    def top(x):
        return 3.0 + 9.0 * (1.0 - math.exp(-(x - 1.0) / 7.0)) + 1.2 * math.sin(x * 1.3)

    outline = near_path([(x + 0.5, top(x + 0.5)) for x in range(1, 21)], HALF_WIDTH)

    def bars(x, y):
        column = int(x)
        return 1 <= column <= 20 and column % 3 != 0 and y >= top(column + 0.5) + 1.5 and y <= 15.0

    return lambda x, y: outline(x, y) or bars(x, y)


for name, shape in (("dyn_spec_curve", trace()), ("max_spectrum_button", spectrum())):
    alphas = coverage(W, H, shape)
    write_alpha(os.path.join(FOLDER, name + "_active"), alphas, ACTIVE)
    write_alpha(os.path.join(FOLDER, name + "_inactive"), alphas, INACTIVE)
