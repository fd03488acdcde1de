#!/usr/bin/env python3
"""Draws the metering plug-in's frame pictures into Shared/resources/UI/png:
the nine pieces of the framed window, the meter panel's frame, its maximise
and minimise buttons and the large IO glyph sheet.

Run from the repository root; the files are committed, so this runs only when
the look changes.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "..", "ui",
                                "widgets"))
from pngmask import write, write_alpha  # noqa: E402

GREEN = (191, 255, 128)
GROUND = (15, 23, 6)
RIM = (62, 84, 40)

# ---- The framed window: corners 6 wide, a 12-pixel top border with a lighter
# title band, 6-pixel sides and bottom. Each piece is drawn from one picture
# of the whole frame at 20 x 24, cut at the borders.
FW, FH = 20, 24
TOP, BOTTOM, SIDE = 12, 6, 6


def frame_pixel(x, y):
    edge = x == 0 or y == 0 or x == FW - 1 or y == FH - 1
    inner = x == SIDE - 1 or x == FW - SIDE or y == TOP - 1 or y == FH - BOTTOM
    inside = SIDE <= x < FW - SIDE and TOP <= y < FH - BOTTOM
    corner = (x in (0, FW - 1)) and (y in (0, FH - 1))
    if corner:
        return (0, 0, 0, 0)
    if edge:
        return RIM + (255,)
    if inside:
        return GROUND + (230,)
    if inner:
        return GREEN + (90,)
    if y < TOP and 2 <= y <= TOP - 3:
        return (36, 52, 20, 255)
    return (24, 34, 12, 255)


def frame_piece(left, right, top, bottom):
    return [[frame_pixel(x, y) for x in range(left, right)] for y in range(top, bottom)]


def panel_frame(w, h):
    """The meter panel's frame: a 16-pixel title strip, 5-pixel sides and
    bottom, a light rim and a clear interior."""
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            outer = x == 0 or y == 0 or x == w - 1 or y == h - 1
            corner = (x in (0, w - 1)) and (y in (0, h - 1))
            inner = (x == 4 or x == w - 5) and 15 <= y <= h - 5 or (y == 15 or y == h - 5) and 4 <= x <= w - 5
            interior = 5 <= x <= w - 6 and 16 <= y <= h - 6
            if corner:
                row.append((0, 0, 0, 0))
            elif outer:
                row.append(GREEN + (140,))
            elif inner:
                row.append(GREEN + (60,))
            elif interior:
                row.append((0, 0, 0, 0))
            elif y < 15:
                row.append((34, 48, 20, 235))
            else:
                row.append((22, 30, 12, 235))
        rows.append(row)
    return rows


def button(glyph, pressed):
    """An 11 x 11 square button with a glyph (inside(x, y)) in it."""
    n = 11
    rows = []
    for y in range(n):
        row = []
        for x in range(n):
            rim = x in (0, n - 1) or y in (0, n - 1)
            if rim:
                row.append(GREEN + (200 if pressed else 120,))
            elif glyph(x, y):
                row.append((255, 255, 255, 255) if pressed else GREEN + (230,))
            else:
                row.append((60, 90, 30, 255) if pressed else (20, 30, 10, 200))
        rows.append(row)
    return rows


def maximize_glyph(x, y):
    return 3 <= x <= 7 and 3 <= y <= 7 and (x in (3, 7) or y in (3, 4, 7))


def minimize_glyph(x, y):
    return 3 <= x <= 7 and y in (6, 7)


# ---- The large glyph sheet: 5 x 8 glyphs (rows 0-7; row 8 stays clear), each
# at the left of its cell, whose last column is the gap to the next.
GLYPHS = "0123456789Inf.-()+"
LARGE_CELLS = [(0, 5), (6, 9), (11, 16), (19, 24), (25, 29), (30, 35), (36, 41), (42, 46), (47, 52),
               (53, 58), (59, 60), (61, 66), (69, 73), (75, 76), (78, 80), (82, 85), (86, 88), (90, 93)]
LARGE = {
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", "#...#", ".###."],
    "1": [".#.", "##.", ".#.", ".#.", ".#.", ".#.", ".#.", "###"],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "3": ["####.", "....#", "....#", ".###.", "....#", "....#", "....#", "####."],
    "4": ["..#.", ".##.", "#.#.", "#.#.", "####", "..#.", "..#.", "..#."],
    "5": ["#####", "#....", "####.", "....#", "....#", "....#", "#...#", ".###."],
    "6": [".###.", "#....", "#....", "####.", "#...#", "#...#", "#...#", ".###."],
    "7": ["####", "...#", "...#", "..#.", "..#.", ".#..", ".#..", ".#.."],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", "#...#", ".###."],
    "9": [".###.", "#...#", "#...#", "#...#", ".####", "....#", "....#", ".###."],
    "I": ["#", "#", "#", "#", "#", "#", "#", "#"],
    "n": [".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#", "#...#"],
    "f": ["..##", ".#..", ".#..", "####", ".#..", ".#..", ".#..", ".#.."],
    ".": [".", ".", ".", ".", ".", ".", ".", "#"],
    "-": ["..", "..", "..", "..", "##", "..", "..", ".."],
    "(": ["..#", ".#.", "#..", "#..", "#..", "#..", ".#.", "..#"],
    ")": ["#.", ".#", ".#", ".#", ".#", ".#", ".#", "#."],
    "+": ["...", "...", ".#.", ".#.", "###", ".#.", ".#.", "..."],
}


def sheet(cells, glyphs, height):
    width = cells[-1][1] + 1
    alphas = [[0] * width for _ in range(height)]
    for ch, (first, last) in zip(GLYPHS, cells):
        rows = glyphs[ch]
        assert first + len(rows[0]) - 1 < last, ch
        for y, row in enumerate(rows):
            for x, c in enumerate(row):
                if c == "#":
                    alphas[y][first + x] = 255
    return alphas


def main():
    pieces = {
        "TopLeft": (0, SIDE, 0, TOP), "Top": (SIDE, FW - SIDE, 0, TOP), "TopRight": (FW - SIDE, FW, 0, TOP),
        "Left": (0, SIDE, TOP, FH - BOTTOM), "Center": (SIDE, FW - SIDE, TOP, FH - BOTTOM),
        "Right": (FW - SIDE, FW, TOP, FH - BOTTOM), "BottomLeft": (0, SIDE, FH - BOTTOM, FH),
        "Bottom": (SIDE, FW - SIDE, FH - BOTTOM, FH), "BottomRight": (FW - SIDE, FW, FH - BOTTOM, FH),
    }
    for name, box in pieces.items():
        write("VarnelFrame_" + name, frame_piece(*box))
    write("ModuleSectionFrame", panel_frame(24, 30))
    write("ButtonMaximize_Normal", button(maximize_glyph, False))
    write("ButtonMaximize_Pressed", button(maximize_glyph, True))
    write("ButtonMinimize_Normal", button(minimize_glyph, False))
    write("ButtonMinimize_Pressed", button(minimize_glyph, True))
    write_alpha("IOPanelGlyphs", sheet(LARGE_CELLS, LARGE, 9))


if __name__ == "__main__":
    main()
