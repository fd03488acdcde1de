#!/usr/bin/env python3
"""Draws the styled radio button and tab masks into Shared/resources/UI/png.

Run from the repository root; the files are committed, so this runs only when
the look changes. Every image is a white mask whose alpha is the shape: the
widgets tint each with a palette colour, keeping the alpha.
"""
import math
import os
import struct
import zlib

OUT = os.path.join("Shared", "resources", "UI", "png")


def write(name, alphas):
    h = len(alphas)
    w = len(alphas[0])
    raw = b"".join(b"\x00" + bytes(c for a in row for c in (255, 255, 255, a)) for row in alphas)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(os.path.join(OUT, name + ".png"), "wb") as f:
        f.write(png)


def coverage(w, h, inside):
    """Alpha of each pixel: the share of 4 x 4 samples for which inside(x, y) holds."""
    rows = []
    for py in range(h):
        row = []
        for px in range(w):
            n = sum(1 for sy in range(4) for sx in range(4) if inside(px + (sx + 0.5) / 4, py + (sy + 0.5) / 4))
            row.append(round(255 * n / 16))
        rows.append(row)
    return rows


def radio(selected):
    size, c = 13, 6.5
    ring_outer, ring_inner, dot = 6.0, 4.8, 2.6

    def inside(x, y):
        d = math.hypot(x - c, y - c)
        return ring_inner <= d <= ring_outer or (selected and d <= dot)

    return coverage(size, size, inside)


TAB_H = 17
EDGE_W = 6
CORNER = 3.0


def in_rounded_left(x, y, h, r):
    """Inside the area right of a left edge whose top corner is rounded with radius r."""
    if y < r and x < r:
        return math.hypot(x - r, y - r) <= r
    return True


def tab_fill(w, h, r):
    return coverage(w, h, lambda x, y: in_rounded_left(x, y, h, r))


def tab_edge(w, h, r):
    # The one-pixel outline of the rounded left edge: inside the shape, outside it shrunk by one.
    return coverage(w, h, lambda x, y: in_rounded_left(x, y, h, r) and not (
        x >= 1 and y >= 1 and in_rounded_left(x - 1, y - 1, h, r - 1)))


LARGE_H, LARGE_W, LARGE_R = 22, 8, 5.0


def large(left):
    def inside(x, y):
        xx = x if left else LARGE_W - x
        return in_rounded_left(xx, y, LARGE_H, LARGE_R)

    return coverage(LARGE_W, LARGE_H, inside)


def main():
    write("SaffronProperRadioButton_Off", radio(False))
    write("SaffronProperRadioButton_On", radio(True))
    for state in ("Active", "Inactive"):
        write("SaffronProperTab_Left_Edge_" + state, tab_edge(EDGE_W, TAB_H, CORNER))
        write("SaffronProperTab_Left_Fill_" + state, tab_fill(EDGE_W, TAB_H, CORNER))
        write("SaffronProperTab_Large_Left_" + state, large(True))
        write("SaffronProperTab_Large_Right_" + state, large(False))


if __name__ == "__main__":
    main()
