#!/usr/bin/env python3
"""Draws the product check box, combo button and on/off button images into
Shared/resources/UI/png.

Run from the repository root; the files are committed, so this runs only when
the look changes. The check mark, the ellipsis and the on/off signs are white
masks (the on/off button tints them); the two check box rings carry their own
colours.
"""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngmask import OUT, coverage, write, write_alpha  # noqa: E402

CROSSOVER = os.path.join(OUT, "Crossover")


def ring(cx, cy, outer, inner):
    return lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer


def near_segment(ax, ay, bx, by, half):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) <= half
    return inside


def main():
    # 15 x 15 rings, drawn at the box's top left.
    for name, rgb in (("circular_checkbox", (72, 168, 232)), ("circular_checkbox_gray", (140, 140, 140))):
        alphas = coverage(15, 15, ring(7.5, 7.5, 7.3, 5.9))
        write(name, [[rgb + (a,) for a in row] for row in alphas])

    # 11 x 11 check mark, drawn at (2, 2) inside the ring.
    tick_a = near_segment(2.5, 5.5, 4.8, 8.2, 1.0)
    tick_b = near_segment(4.8, 8.2, 8.8, 2.6, 1.0)
    write_alpha("checkmark", coverage(11, 11, lambda x, y: tick_a(x, y) or tick_b(x, y)))

    # 9 x 3: three dots.
    dots = [ring(cx, 1.5, 1.1, 0.0) for cx in (1.5, 4.5, 7.5)]
    write_alpha("combo_button_ellipsis", coverage(9, 3, lambda x, y: any(d(x, y) for d in dots)))

    # 12 x 12 power sign: an open ring with a bar through its gap.
    power_ring = ring(6.0, 6.5, 5.2, 3.9)
    gap = lambda x, y: abs(x - 6.0) < 2.2 and y < 6.0
    bar = near_segment(6.0, 0.8, 6.0, 6.0, 0.7)
    write_alpha("powerbutton_white",
                coverage(12, 12, lambda x, y: (power_ring(x, y) and not gap(x, y)) or bar(x, y)), folder=CROSSOVER)

    # 14 x 12 solo sign: a ring with a dot in it.
    solo_ring, solo_dot = ring(7.0, 6.0, 5.6, 4.3), ring(7.0, 6.0, 2.0, 0.0)
    write_alpha("solobutton_white", coverage(14, 12, lambda x, y: solo_ring(x, y) or solo_dot(x, y)),
                folder=CROSSOVER)


if __name__ == "__main__":
    main()
