#!/usr/bin/env python3
"""Draws the Dynamics panel's pictures into Shared/resources/UI/png.

Run from the repository root; the files are committed, so this runs only when
the look changes.

- Icons/MiniSpectrumMeters/dyn_spec_{cross,filt,curve}_{active,inactive}.png:
  the meter view's page buttons (20 x 12): a rounded key with a small glyph,
  crossover (a spectrum hill split by two dividers), filter (a high-pass
  rise) and trace (a gain-reduction dip).
- Panel/Dynamics/dyn_band_{1..4}_button_{active,inactive}.png: the single-band
  button (60 x 20), a rounded key with "BAND n" in 5 x 7 capitals.
"""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
from pngmask import write, coverage  # noqa: E402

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


def rounded(w, h, r):
    def inside(x, y):
        cx = min(max(x, r), w - r)
        cy = min(max(y, r), h - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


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


def line_ink(points, width=1.0):
    """Ink along a polyline of (x, y) points."""
    def distance(px, py):
        best = 1e9
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            dx, dy = x1 - x0, y1 - y0
            t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy or 1)))
            best = min(best, math.hypot(px - x0 - t * dx, py - y0 - t * dy))
        return best

    def ink(x, y):
        d = distance(x + 0.5, y + 0.5)
        return int(255 * max(0.0, min(1.0, width - d + 0.5)))
    return ink


def page_icons():
    w, h = 20, 12
    hill = [(3 + i * 14 / 12, 9 - 5 * math.sin(math.pi * i / 12)) for i in range(13)]
    cross = line_ink(hill)
    dividers = lambda x, y: 255 if x in (8, 12) and 2 <= y <= 9 else 0  # noqa: E731
    shapes = {
        "cross": lambda x, y: max(cross(x, y), dividers(x, y)),
        "filt": line_ink([(3, 9), (8, 9), (11, 4), (17, 3)]),
        "curve": line_ink([(3, 3), (7, 3), (9, 8), (12, 8), (14, 4), (17, 3)]),
    }
    for name, ink in shapes.items():
        for state in ("active", "inactive"):
            write(os.path.join("Icons", "MiniSpectrumMeters", "dyn_spec_%s_%s" % (name, state)), key(w, h, state, ink))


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
