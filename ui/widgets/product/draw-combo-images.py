#!/usr/bin/env python3
"""Draws the product combo box's drop-down arrow into Shared/resources/UI/png.

Run from the repository root; the file is committed, so this runs only when
the look changes. The arrow is a white mask that the box tints.
"""
import os
import struct
import zlib

OUT = os.path.join("Shared", "resources", "UI", "png", "Dialog")


def write(name, rows):
    h = len(rows)
    w = len(rows[0])
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, name + ".png"), "wb") as f:
        f.write(png)


def main():
    # 8 x 4: a chevron two pixels thick pointing down.
    w, h = 8, 4
    rows = [[(255, 255, 255, 0)] * w for _ in range(h)]
    for y in range(h):
        for x in (y, y + 1, w - 1 - y, w - 2 - y):
            if 0 <= x < w:
                rows[y][x] = (255, 255, 255, 255)
    write("options_dropdown_arrow", rows)


if __name__ == "__main__":
    main()
