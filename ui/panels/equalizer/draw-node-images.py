#!/usr/bin/env python3
"""Draws the band node pictures of the two equalizer panels' curves into
Shared/resources/UI/png/Panel:

- Equalizer/node_assets/Band_<n>/node_default.png and node_selected.png,
  bands 1 to 8;
- Dynamic EQ/node_assets/node<n>_default.png and node<n>_selected.png, and
  the same with _down (the band compresses) and _up (it expands), bands 1
  to 6.

Run from the repository root; the files are committed, so this runs only when
the look changes. A node is a disc in the band's colour (the palette's
"Band<n>EQColor" and "Band<n>DynEQColor") with the band number in it: a rim
around a dark ground when the node is not selected, filled with a light rim
when it is (the number dark, or light on a dark colour). The dynamic pictures add an arrow beside the disc, below it
pointing down or above it pointing up; they are taller by twice the arrow's
room so that the disc stays at the picture's centre, where the curve puts the
band's point.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
from pngmask import coverage, write  # noqa: E402

EQUALIZER_BANDS = [0x9069F5, 0xC28CD1, 0x84AEE0, 0x4EE0F1, 0xE4E6A4, 0xE6A16E, 0xEE7777, 0xFFB4B4]
DYNAMIC_EQ_BANDS = [0x6A50AE, 0xAF7FBD, 0x4EE0F1, 0xE4E6A4, 0xE6A16E, 0xEE7777]

SIZE = 17
CENTRE = SIZE / 2.0
OUTER = 7.5
RIM = 1.5
GROUND = (22, 24, 28)
GROUND_ALPHA = 200
LIGHT = (240, 242, 246)
INK_ON_FILL = (18, 20, 24)
ARROW_ROOM = 6  # rows above or below the disc

DIGITS = {
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": [".###.", "#...#", "....#", "..##.", "....#", "#...#", ".###."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "6": ["..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
}


def rgb(value):
    return ((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)


def ink_on(band):
    """Dark ink on a light band colour, light ink on a dark one."""
    luma = (0.299 * band[0] + 0.587 * band[1] + 0.114 * band[2]) / 255.0
    return INK_ON_FILL if luma >= 0.45 else LIGHT


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def over(top, alpha, bottom):
    """Straight-alpha 'top over bottom'; alpha 0-255, bottom an RGBA tuple."""
    a = alpha / 255.0
    ba = bottom[3] / 255.0
    out = a + ba * (1 - a)
    if out <= 0:
        return (0, 0, 0, 0)
    colour = tuple(round((top[i] * a + bottom[i] * ba * (1 - a)) / out) for i in range(3))
    return colour + (round(out * 255),)


def digit_mask(number, top):
    """True where the number's 5 x 7 glyph inks, centred in a SIZE-wide row band from top."""
    glyph = DIGITS[str(number)]
    ink = [[False] * SIZE for _ in range(SIZE)]
    x0 = (SIZE - 5) // 2
    for gy, row in enumerate(glyph):
        for gx, bit in enumerate(row):
            if bit == "#":
                ink[top + gy][x0 + gx] = True
    return ink


def node(colour, number, selected):
    """SIZE x SIZE rows of RGBA tuples."""
    band = rgb(colour)
    outer = coverage(SIZE, SIZE, disc(CENTRE, CENTRE, OUTER))
    inner = coverage(SIZE, SIZE, disc(CENTRE, CENTRE, OUTER - RIM))
    ink = digit_mask(number, (SIZE - 7) // 2)
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            rim = max(outer[y][x] - inner[y][x], 0)
            if selected:
                px = over(band, inner[y][x], (0, 0, 0, 0))
                px = over(LIGHT, rim, px)
                if ink[y][x]:
                    px = over(ink_on(band), 255, px)
            else:
                px = over(GROUND, inner[y][x] * GROUND_ALPHA // 255, (0, 0, 0, 0))
                px = over(band, rim, px)
                if ink[y][x]:
                    px = over(band, 255, px)
            row.append(px)
        rows.append(row)
    return rows


def with_arrow(picture, colour, pointing_down):
    """The picture with ARROW_ROOM clear rows on each side and an arrow in
    the band colour beside the disc: below it pointing down, or above it
    pointing up."""
    band = rgb(colour)
    clear = [[(0, 0, 0, 0)] * SIZE for _ in range(ARROW_ROOM)]
    half = 4.0
    height = ARROW_ROOM - 1.5

    def inside(x, y):
        # y from the arrow's base (0) to its tip (height).
        t = y / height
        return 0.0 <= t <= 1.0 and abs(x - CENTRE) <= half * (1.0 - t)

    if pointing_down:
        mask = coverage(SIZE, ARROW_ROOM, lambda x, y: inside(x, y - 0.5))
    else:
        mask = coverage(SIZE, ARROW_ROOM, lambda x, y: inside(x, ARROW_ROOM - 0.5 - y))
    arrow = [[over(band, a, (0, 0, 0, 0)) for a in row] for row in mask]
    if pointing_down:
        return clear + picture + arrow
    return arrow + picture + clear


def main():
    for n, colour in enumerate(EQUALIZER_BANDS, start=1):
        folder = os.path.join("Panel", "Equalizer", "node_assets", "Band_%d" % n)
        write(os.path.join(folder, "node_default"), node(colour, n, False))
        write(os.path.join(folder, "node_selected"), node(colour, n, True))
    folder = os.path.join("Panel", "Dynamic EQ", "node_assets")
    for n, colour in enumerate(DYNAMIC_EQ_BANDS, start=1):
        for state, selected in (("default", False), ("selected", True)):
            picture = node(colour, n, selected)
            write(os.path.join(folder, "node%d_%s" % (n, state)), picture)
            write(os.path.join(folder, "node%d_%s_down" % (n, state)), with_arrow(picture, colour, True))
            write(os.path.join(folder, "node%d_%s_up" % (n, state)), with_arrow(picture, colour, False))


main()
