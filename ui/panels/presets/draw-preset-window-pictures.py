#!/usr/bin/env python3
"""Draws the preset window's pictures into Shared/resources/UI/png/Dialog/Preset/.

Run from the repository root; the files are committed, so this runs only when
a picture changes.

- preset_manager_background.png: the stretched background, 64 x 160, with
  the edges the window stretches it by (8 left and right, 36 top, 112
  bottom): a header band over the top edge, the panel, and a footer band
  below the rule that the bottom edge keeps above the buttons.
- Browser Icons/closed_folder.png, expanded_folder.png (16 x 14): the
  browser's folder rows; wrench.png (14 x 14) marks "<Working Settings>" and
  circle.png (12 x 12) marks "<Default>".
- Labels/global_label.png: the global window's caption, drawn in a 5 x 7
  pixel font.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
from pngmask import coverage, near_path, rounded, write  # noqa: E402

FOLDER = "Dialog/Preset/"
PANEL = (46, 49, 54)
HEADER = (34, 36, 40)
FOOTER = (38, 41, 45)
RIM = (20, 21, 24)
RULE = (70, 74, 80)
INK = (196, 202, 208)
ACCENT = (232, 160, 60)


def blend(a, b, t):
    return tuple(round(a[c] * (1 - t) + b[c] * t) for c in range(3))


def background():
    w, h, top, bottom = 64, 160, 36, 112
    outer = coverage(w, h, rounded(w, h, 6))
    inner = coverage(w, h, lambda x, y: rounded(w - 2, h - 2, 5)(x - 1, y - 1))
    rows = []
    for y in range(h):
        if y < top:
            base = blend(HEADER, PANEL, y / top * 0.3)
        elif y == h - bottom + 70:
            base = RULE
        elif y > h - bottom + 70:
            base = FOOTER
        else:
            base = PANEL
        row = []
        for x in range(w):
            i = inner[y][x] / 255
            row.append(blend(RIM, base, i) + (outer[y][x],))
        rows.append(row)
    write(FOLDER + "preset_manager_background", rows)


def icon(name, w, h, inside, colour):
    alpha = coverage(w, h, inside)
    write(FOLDER + "Browser Icons/" + name, [[colour + (a,) for a in row] for row in alpha])


def closed_folder(x, y):
    tab = 1 <= x <= 7 and 1 <= y <= 4
    body = 1 <= x <= 15 and 3 <= y <= 13
    return tab or body


def expanded_folder(x, y):
    back = 1 <= x <= 13 and 3 <= y <= 13 and not (3 <= x <= 13 and 6 <= y <= 13)
    tab = 1 <= x <= 6 and 1 <= y <= 4
    # The open flap leans to the right.
    flap = 6 <= y <= 13 and 3 + (13 - y) * 0.3 <= x <= 15 - (13 - y) * 0.3
    return back or tab or flap


def wrench(x, y):
    head = (x - 4) ** 2 + (y - 4) ** 2 <= 12 and not ((x - 3) ** 2 + (y - 3) ** 2 <= 3)
    return head or near_path([(5, 5), (12.5, 12.5)], 1.4)(x, y)


def circle(x, y):
    d = (x - 6) ** 2 + (y - 6) ** 2
    return d <= 25 and not d <= 9 or d <= 2.5


FONT = {
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    " ": ["000"] * 7,
}


def label(name, text):
    """The text at 2x scale on a transparent strip, 12 pixels in and 10 down."""
    glyphs = [FONT[c] for c in text]
    width = 12 + sum(2 * len(g[0]) + 2 for g in glyphs) + 10
    h = 36
    rows = [[(0, 0, 0, 0)] * width for _ in range(h)]
    x0 = 12
    for g in glyphs:
        for gy, line in enumerate(g):
            for gx, bit in enumerate(line):
                if bit == "1":
                    for dy in range(2):
                        for dx in range(2):
                            rows[10 + 2 * gy + dy][x0 + 2 * gx + dx] = INK + (255,)
        x0 += 2 * len(g[0]) + 2
    # An accent rule under the caption.
    for x in range(12, x0 - 2):
        rows[27][x] = ACCENT + (255,)
    write(FOLDER + "Labels/" + name, rows)


if __name__ == "__main__":
    background()
    icon("closed_folder", 16, 14, closed_folder, INK)
    icon("expanded_folder", 16, 14, expanded_folder, INK)
    icon("wrench", 14, 14, wrench, INK)
    icon("circle", 12, 12, circle, ACCENT)
    label("global_label", "GLOBAL PRESETS")
