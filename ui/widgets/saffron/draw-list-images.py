#!/usr/bin/env python3
"""Draws the combo box and menu masks into Shared/resources/UI/png.

Run from the repository root; the files are committed, so this runs only when
the look changes. Each image is a white mask: the widgets tint a copy of it
with a palette colour and keep each pixel's alpha.
"""
import os
import struct
import zlib

OUT = os.path.join("Shared", "resources", "UI", "png")
ON = (255, 255, 255, 255)
OFF = (255, 255, 255, 0)


def write(name, rows):
    h = len(rows)
    w = len(rows[0])
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    path = os.path.join(OUT, name + ".png")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def triangle_down(w, h, top, rows):
    """A triangle pointing down: `rows` rows from row `top`, centred."""
    p = [[OFF] * w for _ in range(h)]
    c = (w - 1) / 2.0
    for r in range(rows):
        half = rows - 1 - r
        for x in range(w):
            if abs(x - c) <= half + 0.5:
                p[top + r][x] = ON
    return p


def flip(p):
    return p[::-1]


def triangle_right(w, h):
    p = [[OFF] * w for _ in range(h)]
    c = (h - 1) // 2
    for y in range(h):
        for x in range(w - abs(y - c)):
            if x < w:
                p[y][x] = ON
    return p


def main():
    # Step buttons 12 x 7 with a 3-row arrow; the button arrow 7 x 4.
    step_down = triangle_down(12, 7, 2, 3)
    arrow = triangle_down(7, 4, 0, 4)
    for prefix in ("SaffronProperComboBox_", "SaffronProperComboBox_Framed_"):
        write(prefix + "MiniButton_UpArrow", flip(step_down))
        write(prefix + "MiniButton_DownArrow", step_down)
        write(prefix + "Button_Arrow", arrow)
    # Submenu arrows 4 x 7.
    write("SaffronProperMenu_RightArrowSelected", triangle_right(4, 7))
    write("SaffronProperMenu_RightArrowUnselected", triangle_right(4, 7))


if __name__ == "__main__":
    main()
