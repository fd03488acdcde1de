#!/usr/bin/env python3
"""Draws the Dynamics panel's pictures into Shared/resources/UI/png.

Run from the repository root; the files are committed, so this runs only when
the look changes.

- Icons/MiniSpectrumMeters/dyn_spec_{cross,filt}_{active,inactive}.png:
  the meter view's crossover and filter page buttons, in the look of the
  trace page's pictures (draw-meter-page-icons.py): 22 x 16, a light or grey
  line on a clear ground; crossover a spectrum hill split by two dividers,
  filter a high-pass rise.
- Panel/Dynamics/dyn_band_{1..4}_button_{active,inactive}.png: the single-band
  button (60 x 20), a rounded key with "BAND n" in 5 x 7 capitals.
"""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
from pngmask import coverage, near_path, rounded, write, write_alpha  # noqa: E402

GROUND = {"active": (58, 96, 140), "inactive": (40, 43, 48)}
RIM = {"active": (120, 170, 220), "inactive": (84, 88, 96)}
INK = {"active": (236, 240, 246), "inactive": (150, 154, 162)}

GLYPHS = {
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "N": ["#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#"],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    " ": [".", ".", ".", ".", ".", ".", "."],
}


def key(w, h, state, ink_at):
    """A rounded key of the state's colours; ink_at(x, y) gives the ink's alpha (0-255)."""
    outer = coverage(w, h, rounded(w, h, 3.0))
    inner_fn = rounded(w - 2, h - 2, 2.0)
    inner = coverage(w, h, lambda x, y: inner_fn(x - 1, y - 1))
    pixels = []
    for y in range(h):
        row = []
        for x in range(w):
            a_out, a_in = outer[y][x], inner[y][x]
            rim = max(a_out - a_in, 0)
            ink = ink_at(x, y) * a_in // 255
            base = [(RIM[state][i] * rim + GROUND[state][i] * a_in) / max(rim + a_in, 1) for i in range(3)]
            colour = tuple(int(round(base[i] + (INK[state][i] - base[i]) * ink / 255)) for i in range(3))
            row.append(colour + (min(255, rim + a_in),) if rim + a_in else (0, 0, 0, 0))
        pixels.append(row)
    return pixels


PAGE_W, PAGE_H = 22, 16
PAGE_ACTIVE = (225, 230, 235)
PAGE_INACTIVE = (120, 124, 128)
LINE_HALF_WIDTH = 0.8


def page_icons():
    hill = near_path([(1.5 + i * 19.0 / 16, 14.0 - 10.0 * math.sin(math.pi * i / 16)) for i in range(17)],
                     LINE_HALF_WIDTH)
    dividers = lambda x, y: (7.2 <= x <= 8.3 or 13.7 <= x <= 14.8) and 1.5 <= y <= 15.0  # noqa: E731
    shapes = {
        "dyn_spec_cross": lambda x, y: hill(x, y) or dividers(x, y),
        "dyn_spec_filt": near_path([(1.5, 13.5), (7.0, 13.5), (11.0, 4.5), (20.5, 3.5)], LINE_HALF_WIDTH),
    }
    for name, shape in shapes.items():
        alphas = coverage(PAGE_W, PAGE_H, shape)
        write_alpha(os.path.join("Icons", "MiniSpectrumMeters", name + "_active"), alphas, PAGE_ACTIVE)
        write_alpha(os.path.join("Icons", "MiniSpectrumMeters", name + "_inactive"), alphas, PAGE_INACTIVE)


def band_buttons():
    w, h = 60, 20
    for n in range(1, 5):
        word = "BAND %d" % n
        width = sum(len(GLYPHS[c][0]) for c in word) + len(word) - 1
        x0, y0 = (w - width) // 2, (h - 7) // 2
        on = set()
        x = x0
        for c in word:
            for gy, row in enumerate(GLYPHS[c]):
                for gx, bit in enumerate(row):
                    if bit == "#":
                        on.add((x + gx, y0 + gy))
            x += len(GLYPHS[c][0]) + 1
        for state in ("active", "inactive"):
            write(os.path.join("Panel", "Dynamics", "dyn_band_%d_button_%s" % (n, state)),
                  key(w, h, state, lambda px, py: 255 if (px, py) in on else 0))


def main():
    page_icons()
    band_buttons()


if __name__ == "__main__":
    main()
