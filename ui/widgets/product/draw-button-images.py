#!/usr/bin/env python3
"""Draws the product push button icons into Shared/resources/UI/png.

Run from the repository root; the files are committed, so this runs only when
the look changes. Each icon is a white mask on a clear ground: a round disc
with its sign cut out, alpha only.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngmask import write_alpha  # noqa: E402


def disc(size, inside):
    """A disc of the given size whose pixels where inside(x, y) holds are cut out."""
    c = (size - 1) / 2.0
    r = size / 2.0 - 0.5
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
            a = 0 if d > r + 0.5 else 255 if d <= r - 0.5 else int(round((r + 0.5 - d) * 255))
            if a and inside(x, y):
                a = 0
            row.append(a)
        rows.append(row)
    return rows


def near(px, py, ax, ay, bx, by, width):
    """Whether (px, py) lies within width/2 of the segment a-b."""
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / float(vx * vx + vy * vy)))
    dx, dy = px - (ax + t * vx), py - (ay + t * vy)
    return dx * dx + dy * dy <= (width / 2.0) ** 2


def check(x, y):
    return near(x, y, 6, 12, 10, 16, 2.5) or near(x, y, 10, 16, 17, 7, 2.5)


def cross(x, y):
    return near(x, y, 7, 7, 16, 16, 2.5) or near(x, y, 16, 7, 7, 16, 2.5)


def reset(x, y):
    # An open ring with a notch at the top right.
    d = ((x - 9.5) ** 2 + (y - 9.5) ** 2) ** 0.5
    return 4.0 <= d <= 6.0 and not (x >= 10 and y <= 8)


def help_mark(x, y):
    # A hook over a short stem, and a dot.
    d = ((x - 9.5) ** 2 + (y - 7.0) ** 2) ** 0.5
    hook = 2.0 <= d <= 3.6 and not (x <= 9 and y >= 7)
    return hook or (9 <= x <= 10 and 10 <= y <= 11) or (9 <= x <= 10 and 13 <= y <= 14)


write_alpha("checkbutton", disc(24, check))
write_alpha("xbutton", disc(24, cross))
write_alpha(os.path.join("Dialog", "reset_button"), disc(20, reset))
write_alpha(os.path.join("Dialog", "help_button"), disc(20, help_mark))
