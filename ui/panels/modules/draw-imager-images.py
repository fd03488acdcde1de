#!/usr/bin/env python3
"""Draws the stereo imager panel's pictures under Shared/resources/UI/png:
the vectorscope mode buttons Panel/Imager/FX_StereoImager_BTN_<mode>_{Off,On}.png
(a Lissajous figure, a polar dot fan and a polar level outline, 44 x 20, grey
released and light blue pressed) and the meter page buttons
Icons/MiniSpectrumMeters/img_spec_{cross,spectrum,correlation}_{active,inactive}.png
(a crossing pair of band curves, a mirrored width shape and a wavy trace about
a centre line, 20 x 12).

Run from the repository root; the files are committed, so this runs only when
the look changes.
"""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
from pngmask import coverage, near_path, rounded, write  # noqa: E402

OFF = (150, 156, 162)
ON = (170, 205, 240)
PLATE_OFF = (44, 47, 51)
PLATE_ON = (58, 66, 78)


def compose(w, h, plate, figure, plate_rgb, rgb):
    """The figure over the plate: both as alpha masks, the figure on top."""
    out = []
    for y in range(h):
        row = []
        for x in range(w):
            fa, pa = figure[y][x] / 255.0, plate[y][x] / 255.0
            a = fa + pa * (1 - fa)
            if a == 0:
                row.append((0, 0, 0, 0))
                continue
            c = tuple(round((rgb[i] * fa + plate_rgb[i] * pa * (1 - fa)) / a) for i in range(3))
            row.append(c + (round(a * 255),))
        out.append(row)
    return out


def lissajous(w, h):
    cx, cy = w / 2, h / 2
    pts = [(cx + 7 * math.sin(2 * t), cy + 6.5 * math.sin(3 * t + 0.5)) for t in
           [i * 2 * math.pi / 96 for i in range(97)]]
    return near_path(pts, 0.6)


def polar_sample(w, h):
    cx, base = w / 2, h - 3.5
    dots = [(cx + r * math.cos(a), base - r * math.sin(a)) for a in [math.radians(d) for d in range(20, 170, 15)]
            for r in (4.0, 8.0, 12.0) if (a * 7 + r) % 3 < 2.2]
    arc = near_path([(cx + 13 * math.cos(math.radians(d)), base - 13 * math.sin(math.radians(d)))
                     for d in range(0, 181, 6)], 0.45)
    return lambda x, y: arc(x, y) or any((x - px) ** 2 + (y - py) ** 2 <= 1.1 for px, py in dots)


def polar_level(w, h):
    cx, base = w / 2, h - 3.5
    outline = near_path([(cx + (6 + 5 * math.sin(math.radians(d * 3)) ** 2) * math.cos(math.radians(d)),
                          base - (6 + 5 * math.sin(math.radians(d * 3)) ** 2) * math.sin(math.radians(d)))
                         for d in range(0, 181, 4)], 0.6)
    floor = near_path([(cx - 14, base), (cx + 14, base)], 0.45)
    return lambda x, y: outline(x, y) or floor(x, y)


def mode_buttons():
    w, h = 44, 20
    plate = coverage(w, h, rounded(w, h, 4.0))
    for name, shape in (("Lissajous", lissajous), ("PolarSample", polar_sample), ("PolarLevel", polar_level)):
        figure = coverage(w, h, shape(w, h))
        for state, rgb, plate_rgb in (("Off", OFF, PLATE_OFF), ("On", ON, PLATE_ON)):
            write(os.path.join("Panel", "Imager", "FX_StereoImager_BTN_%s_%s" % (name, state)),
                  compose(w, h, plate, figure, plate_rgb, rgb))


def page_icons():
    w, h = 20, 12
    plate = coverage(w, h, rounded(w, h, 3.0))
    cross_low = near_path([(2.5, 3.5), (8.5, 3.5), (13.5, 9.5)], 0.6)
    cross_high = near_path([(6.5, 9.5), (11.5, 3.5), (17.5, 3.5)], 0.6)
    width_pts = [(2.5 + i, 6 - (1.0 + 3.2 * math.exp(-((i - 7) / 4.0) ** 2))) for i in range(16)]
    width_top = near_path(width_pts, 0.55)
    width_bottom = near_path([(x, 12 - y) for x, y in width_pts], 0.55)
    wave = near_path([(2.5 + i * 0.5, 6 + 3.2 * math.sin(i * 0.5 * 0.9) * math.exp(-i / 40.0)) for i in range(31)], 0.6)
    centre = near_path([(2.5, 6.0), (17.5, 6.0)], 0.3)
    shapes = {"cross": lambda x, y: cross_low(x, y) or cross_high(x, y),
              "spectrum": lambda x, y: width_top(x, y) or width_bottom(x, y),
              "correlation": lambda x, y: wave(x, y) or centre(x, y)}
    for name, shape in shapes.items():
        figure = coverage(w, h, shape)
        for state, rgb, plate_rgb in (("inactive", OFF, PLATE_OFF), ("active", ON, PLATE_ON)):
            write(os.path.join("Icons", "MiniSpectrumMeters", "img_spec_%s_%s" % (name, state)),
                  compose(w, h, plate, figure, plate_rgb, rgb))


mode_buttons()
page_icons()
