#!/usr/bin/env python3
"""Draws the styled scroll bar's arrow masks into Shared/resources/UI/png.

Run from the repository root; the files are committed, so this runs only when
the look changes. Each arrow is a white triangle on a clear ground: the bar
tints it at every palette refresh, keeping each pixel's alpha.
"""
import os
import struct
import zlib

OUT = os.path.join("Shared", "resources", "UI", "png")

ACROSS = 12   # image size across the bar's axis (drawn 2 pixels in)
ALONG = 16    # image size along the axis (the arrow box)
INK = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def write(name, pixels):
    h = len(pixels)
    w = len(pixels[0])
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(os.path.join(OUT, name + ".png"), "wb") as f:
        f.write(png)


def arrow_up():
    """ACROSS wide, ALONG tall: a triangle 4 rows tall, its tip at row 6."""
    p = [[CLEAR] * ACROSS for _ in range(ALONG)]
    for r in range(4):
        half = r + 1
        for x in range(ACROSS // 2 - half, ACROSS // 2 + half):
            p[6 + r][x] = INK
    return p


def transpose(pixels):
    return [list(col) for col in zip(*pixels)]


def main():
    up = arrow_up()
    down = up[::-1]
    left = transpose(up)
    right = [row[::-1] for row in left]
    for name, pixels in (("Up", up), ("Down", down), ("Left", left), ("Right", right)):
        write("SaffronProperScrollBar_Arrow_" + name, pixels)


if __name__ == "__main__":
    main()
