#!/usr/bin/env python3
"""Draws the styled check box and combo button masks into Shared/resources/UI/png.

Run from the repository root; the files are committed, so this runs only when
the look changes. Every image is a white mask (alpha only) that the widgets
tint with a palette colour.
"""
import os
import struct
import zlib

OUT = os.path.join("Shared", "resources", "UI", "png")
WHITE = (255, 255, 255)


def write(name, alpha):
    h = len(alpha)
    w = len(alpha[0])
    raw = b"".join(b"\x00" + bytes(c for a in row for c in WHITE + (a,)) for row in alpha)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(png)


def mask(w, h, inside):
    return [[255 if inside(x, y) else 0 for x in range(w)] for y in range(h)]


def link(x, y):
    """Two interlocked rings on the diagonal of a 12 x 12 square."""
    def ring(cx, cy):
        d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
        return 2.2 <= d <= 3.4
    return ring(4.0, 4.0) or ring(7.0, 7.0)


def fill(x, y):
    """A square with its corners cut."""
    return not ((x in (0, 11)) and (y in (0, 11)))


def arrow(pointing_left):
    """A 4 x 7 triangle pointing left or right."""
    def inside(x, y):
        reach = 3 - abs(y - 3)
        return x <= reach if not pointing_left else 3 - x <= reach
    return mask(4, 7, inside)


write("CheckboxLinkOverlay.png", mask(12, 12, link))
write("CheckBox_Fill.png", mask(12, 12, fill))
write("SaffronProperComboButtonCycleLeft.png", arrow(True))
write("SaffronProperComboButtonCycleRight.png", arrow(False))
