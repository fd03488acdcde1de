#!/usr/bin/env python3
"""Draws the mid/side label's four pictures into
Shared/resources/UI/png/Mid Side Section/SpectrumIndicators.

Run from the repository root; the files are committed, so this runs only when
the look changes. Each picture is a rounded tag, a dark translucent ground
with a lighter rim, and its word in 5 x 7 capitals; the tag's width follows
the word, so the four pictures differ in width and share their height.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
from pngmask import coverage, rounded, write  # noqa: E402

FOLDER = os.path.join("Mid Side Section", "SpectrumIndicators")

GLYPHS = {
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "I": ["###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
}

HEIGHT = 15
PAD_X = 6
TEXT_TOP = 4
RADIUS = 4.0
GROUND = (24, 26, 30)
GROUND_ALPHA = 190
RIM = (110, 116, 128)
TEXT = (228, 230, 236)


def text_width(word):
    return sum(len(GLYPHS[c][0]) for c in word) + (len(word) - 1) * 1


def tag(word):
    w = text_width(word) + 2 * PAD_X
    outer = coverage(w, HEIGHT, rounded(w, HEIGHT, RADIUS))
    inner_fn = rounded(w - 2, HEIGHT - 2, RADIUS - 1)
    inner = coverage(w, HEIGHT, lambda x, y: inner_fn(x - 1, y - 1))
    ink = [[False] * w for _ in range(HEIGHT)]
    x0 = PAD_X
    for c in word:
        rows = GLYPHS[c]
        for gy, row in enumerate(rows):
            for gx, bit in enumerate(row):
                if bit == "#":
                    ink[TEXT_TOP + gy][x0 + gx] = True
        x0 += len(rows[0]) + 1
    pixels = []
    for y in range(HEIGHT):
        row = []
        for x in range(w):
            a_out, a_in = outer[y][x], inner[y][x]
            if ink[y][x]:
                row.append(TEXT + (255,))
                continue
            # The rim is the band between the outer and the inner shape.
            rim = max(a_out - a_in, 0)
            ground = a_in * GROUND_ALPHA // 255
            alpha = min(255, rim + ground)
            if alpha == 0:
                row.append((0, 0, 0, 0))
                continue
            mix = tuple((RIM[i] * rim + GROUND[i] * ground) // (rim + ground) for i in range(3))
            row.append(mix + (alpha,))
        pixels.append(row)
    return pixels


def main():
    for name, word in (("mid", "MID"), ("side", "SIDE"), ("left", "LEFT"), ("right", "RIGHT")):
        write(os.path.join(FOLDER, name), tag(word))


if __name__ == "__main__":
    main()
