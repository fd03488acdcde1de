#!/usr/bin/env python3
"""Draws the equalizer band shape view's pictures into Shared/resources/UI/png:
the curve of every shape, the text naming every shape variant, the group
labels (all white masks that the view tints) and the five grey brackets,
each as wide as its group's row of shape buttons (bandshapes.py).

Run from the repository root; the files are committed, so this runs only when
the look changes.
"""
import math
import os
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "widgets"))
sys.path.insert(0, HERE)
from pngmask import coverage, write, write_alpha  # noqa: E402
from bandshapes import GROUP_LABELS, SHAPE_GROUPS, VARIANT_TEXTS, bracket as bracket_place, text  # noqa: E402

SHAPES = os.path.join("Panel", "Equalizer", "band_shapes")
BRACKETS = os.path.join("Panel", "Equalizer", "brackets")

CURVE_W, CURVE_H = 30, 16
LINE_HALF_WIDTH = 0.8
BRACKET_GREY = (112, 120, 128)


def logistic(u, centre, width):
    return 1.0 / (1.0 + math.exp(-(u - centre) / width))


def bump(u, centre, width):
    return math.exp(-((u - centre) / width) ** 2)


# Level of each curve across the picture: u runs 0..1 left to right, the
# level -1..1 bottom to top (values outside fall off the picture).
def bell(width):
    return lambda u: -0.45 + 0.95 * bump(u, 0.5, width)


def bandshelf(u):
    return -0.45 + 0.9 * (logistic(u, 0.3, 0.03) - logistic(u, 0.7, 0.03))


def low_shelf(width, before=0.0, after=0.0):
    return lambda u: 0.45 - 0.9 * logistic(u, 0.5, width) + before * bump(u, 0.36, 0.06) - after * bump(u, 0.64, 0.06)


def high_pass(width, peak=0.0):
    return lambda u: 0.2 - 1.6 * (1.0 - logistic(u, 0.32, width)) + peak * bump(u, 0.4, 0.05)


def mirrored(curve):
    return lambda u: curve(1.0 - u)


CURVES = {
    "bell_peak": bell(0.13),
    "bell_propq": bell(0.07),
    "bell_bandshelf": bandshelf,
    "lowshelf_analog": low_shelf(0.07),
    "lowshelf_vintage": low_shelf(0.07, 0.0, 0.3),
    "lowshelf_baxandall": low_shelf(0.16),
    "lowshelf_resonant": low_shelf(0.06, 0.3, 0.3),
    "highpass_flat": high_pass(0.08),
    "highpass_resonant": high_pass(0.05, 0.45),
    "highpass_brickwall": high_pass(0.006),
}
for name in list(CURVES):
    for low, high in (("lowshelf", "highshelf"), ("highpass", "lowpass")):
        if name.startswith(low):
            CURVES[high + name[len(low):]] = mirrored(CURVES[name])


def curve_picture(level):
    """The curve as a line about 1.6 px wide, anti-aliased."""
    n = 240
    points = []
    for i in range(n + 1):
        u = i / n
        points.append((u * CURVE_W, CURVE_H / 2.0 - level(u) * (CURVE_H / 2.0 - 1.5)))

    def near(x, y):
        best = LINE_HALF_WIDTH * LINE_HALF_WIDTH
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            if max(x0, x1) < x - 1 or min(x0, x1) > x + 1:
                continue
            dx, dy = x1 - x0, y1 - y0
            t = ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)
            t = min(1.0, max(0.0, t))
            ex, ey = x0 + t * dx - x, y0 + t * dy - y
            if ex * ex + ey * ey <= best:
                return True
        return False

    return coverage(CURVE_W, CURVE_H, near)


def bracket(width, tick):
    clear = (0, 0, 0, 0)
    line = BRACKET_GREY + (255,)
    rows = [[clear] * width for _ in range(5)]
    for x in range(width):
        rows[2][x] = line
    for y in range(5):
        if y <= 2:
            rows[y][tick] = line
        if y >= 2:
            rows[y][0] = line
            rows[y][width - 1] = line
    return rows


def main():
    for name, level in CURVES.items():
        write_alpha(os.path.join(SHAPES, name), curve_picture(level))
    for name, word in VARIANT_TEXTS.items():
        write_alpha(os.path.join(SHAPES, "default_txt_" + name), text(word))
    for name, word in GROUP_LABELS.items():
        write_alpha(os.path.join(SHAPES, name), text(word))
    for g, (_, _, name, _) in enumerate(SHAPE_GROUPS):
        _, width, tick = bracket_place(g)
        write(os.path.join(BRACKETS, name), bracket(width, tick))


if __name__ == "__main__":
    main()
