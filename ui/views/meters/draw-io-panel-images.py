#!/usr/bin/env python3
"""Draws the IO panel's glyph sheets and gain slider thumb into
Shared/resources/UI/png.

Run from the repository root; the files are committed, so this runs only when
the look changes. The glyph sheets are white masks on a clear ground (the
glyph text tints them); each glyph sits at the left of its cell, whose last
column is the gap to the next glyph.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
from pngmask import write, write_alpha  # noqa: E402

GLYPHS = "0123456789Inf.-()+"

# Cells (first and last column) of each glyph in the two sheets.
SMALL_CELLS = [(0, 4), (5, 8), (15, 19), (25, 29), (32, 36), (40, 44), (45, 49), (49, 53), (60, 64),
               (67, 71), (78, 79), (80, 84), (92, 95), (96, 97), (98, 101), (104, 106), (107, 109), (111, 114)]
SMALLEST_CELLS = [(0, 3), (4, 6), (8, 11), (12, 15), (16, 19), (21, 24), (25, 28), (29, 32), (34, 37),
                  (38, 41), (43, 44), (45, 48), (49, 51), (53, 54), (55, 57), (58, 60), (62, 64), (65, 68)]

# 4 x 7 glyphs for the small sheet (rows 0-6; row 7 stays clear).
SMALL = {
    "0": [".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."],
    "1": [".#.", "##.", ".#.", ".#.", ".#.", ".#.", "###"],
    "2": [".##.", "#..#", "...#", "..#.", ".#..", "#...", "####"],
    "3": ["###.", "...#", "...#", ".##.", "...#", "...#", "###."],
    "4": ["..#.", ".##.", "#.#.", "#.#.", "####", "..#.", "..#."],
    "5": ["####", "#...", "###.", "...#", "...#", "#..#", ".##."],
    "6": [".##.", "#...", "#...", "###.", "#..#", "#..#", ".##."],
    "7": ["####", "...#", "..#.", "..#.", ".#..", ".#..", ".#.."],
    "8": [".##.", "#..#", "#..#", ".##.", "#..#", "#..#", ".##."],
    "9": [".##.", "#..#", "#..#", ".###", "...#", "...#", ".##."],
    "I": ["#", "#", "#", "#", "#", "#", "#"],
    "n": ["....", "....", "###.", "#..#", "#..#", "#..#", "#..#"],
    "f": [".##", "#..", "###", "#..", "#..", "#..", "#.."],
    ".": [".", ".", ".", ".", ".", ".", "#"],
    "-": ["...", "...", "...", "###", "...", "...", "..."],
    "(": [".#", "#.", "#.", "#.", "#.", "#.", ".#"],
    ")": ["#.", ".#", ".#", ".#", ".#", ".#", "#."],
    "+": ["...", "...", ".#.", "###", ".#.", "...", "..."],
}

# 3 x 5 glyphs for the smallest sheet (rows 0-4; row 5 stays clear).
SMALLEST = {
    "0": ["###", "#.#", "#.#", "#.#", "###"],
    "1": [".#", "##", ".#", ".#", ".#"],
    "2": ["###", "..#", "###", "#..", "###"],
    "3": ["###", "..#", ".##", "..#", "###"],
    "4": ["#.#", "#.#", "###", "..#", "..#"],
    "5": ["###", "#..", "###", "..#", "###"],
    "6": ["###", "#..", "###", "#.#", "###"],
    "7": ["###", "..#", ".#.", ".#.", ".#."],
    "8": ["###", "#.#", "###", "#.#", "###"],
    "9": ["###", "#.#", "###", "..#", "###"],
    "I": ["#", "#", "#", "#", "#"],
    "n": ["...", "##.", "#.#", "#.#", "#.#"],
    "f": [".#", "#.", "##", "#.", "#."],
    ".": [".", ".", ".", ".", "#"],
    "-": ["..", "..", "##", "..", ".."],
    "(": [".#", "#.", "#.", "#.", ".#"],
    ")": ["#.", ".#", ".#", ".#", "#."],
    "+": ["...", ".#.", "###", ".#.", "..."],
}


def sheet(cells, glyphs, height):
    width = cells[-1][1] + 1
    alphas = [[0] * width for _ in range(height)]
    previous_last = -1
    for ch, (first, last) in zip(GLYPHS, cells):
        rows = glyphs[ch]
        w = len(rows[0])
        # A cell whose first column is the previous glyph's gap holds its glyph
        # at the right, so the shared column stays clear.
        left = last + 1 - w if first <= previous_last or first + w > last else first
        previous_last = last
        assert left + w - 1 <= last and left >= first, ch
        for y, row in enumerate(rows):
            for x, c in enumerate(row):
                if c == "#":
                    alphas[y][left + x] = 255
    return alphas


def thumb(w, h):
    """A grey cap with a dark rim and a light centre groove."""
    pixels = []
    for y in range(h):
        row = []
        for x in range(w):
            rim = x == 0 or x == w - 1 or y == 0 or y == h - 1
            corner = (x in (0, w - 1)) and (y in (0, h - 1))
            if corner:
                row.append((0, 0, 0, 0))
            elif rim:
                row.append((40, 40, 40, 255))
            elif y in (h // 2 - 1, h // 2):
                row.append((235, 235, 235, 255))
            else:
                shade = 150 - (y * 60) // h
                row.append((shade, shade, shade + 6, 255))
        pixels.append(row)
    return pixels


def main():
    write_alpha("IOPanelGlyphsSmall", sheet(SMALL_CELLS, SMALL, 8))
    write_alpha("IOPanelGlyphsSmallest", sheet(SMALLEST_CELLS, SMALLEST, 6))
    write("Hardware_IOSlider", thumb(14, 20))


if __name__ == "__main__":
    main()
