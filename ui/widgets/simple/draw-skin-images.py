#!/usr/bin/env python3
"""Draws the plain skin's scroll bar and slider pieces into Shared/resources/UI/png.

Run from the repository root; the files are committed, so this runs only when
the look changes. Every piece is drawn here from flat colours and outlines.
"""
import os
import struct
import zlib

OUT = os.path.join("Shared", "resources", "UI", "png")

THICK = 15      # scroll bar and slider track thickness
END = 4         # length of a track or thumb end piece
THUMB = THICK - 4

OUTLINE = (0x60, 0x60, 0x60, 255)
TRACK = (0xD8, 0xD8, 0xD8, 255)
TRACK_EDGE = (0xC0, 0xC0, 0xC0, 255)
THUMB_FILL = (0x90, 0x90, 0x90, 255)
THUMB_EDGE = (0x70, 0x70, 0x70, 255)
BUTTON = (0xE8, 0xE8, 0xE8, 255)
ARROW = (0x40, 0x40, 0x40, 255)
CLEAR = (0, 0, 0, 0)
OVERLAY = (0x50, 0x80, 0xB0, 200)
MARK = (0x40, 0x40, 0x40, 255)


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


def grid(w, h, colour):
    return [[colour] * w for _ in range(h)]


def transpose(pixels):
    return [list(col) for col in zip(*pixels)]


def flip_rows(pixels):
    return pixels[::-1]


def arrow_up():
    p = grid(THICK, THICK, BUTTON)
    for i in range(THICK):
        p[0][i] = p[THICK - 1][i] = p[i][0] = p[i][THICK - 1] = OUTLINE
    # A triangle pointing up, 4 rows tall, centred.
    c = THICK // 2
    for row in range(4):
        y = 5 + row
        for x in range(c - row, c + row + 1):
            p[y][x] = ARROW
    return p


def track_end_top():
    # Rounded cap: outline on the outer edges, the track colour inside.
    p = grid(THICK, END, TRACK)
    for x in range(THICK):
        p[0][x] = CLEAR if x in (0, THICK - 1) else OUTLINE
    for y in range(1, END):
        p[y][0] = p[y][THICK - 1] = OUTLINE
        p[y][1] = p[y][THICK - 2] = TRACK_EDGE
    return p


def track_fill_vertical():
    p = grid(THICK, 1, TRACK)
    p[0][0] = p[0][THICK - 1] = OUTLINE
    p[0][1] = p[0][THICK - 2] = TRACK_EDGE
    return p


def thumb_end_top():
    p = grid(THUMB, END, THUMB_FILL)
    for x in range(THUMB):
        p[0][x] = CLEAR if x in (0, THUMB - 1) else THUMB_EDGE
    for y in range(1, END):
        p[y][0] = p[y][THUMB - 1] = THUMB_EDGE
    return p


def thumb_fill_vertical():
    p = grid(THUMB, 1, THUMB_FILL)
    p[0][0] = p[0][THUMB - 1] = THUMB_EDGE
    return p


def slider_background(width, centred):
    p = grid(width, THICK, TRACK)
    for x in range(width):
        p[0][x] = p[THICK - 1][x] = OUTLINE
    for y in range(THICK):
        p[y][0] = p[y][width - 1] = OUTLINE
    if centred:
        for y in range(2, THICK - 2):
            p[y][width // 2 - 1] = p[y][width // 2] = MARK
    return p


def slider_overlay(width):
    p = grid(width, THICK, CLEAR)
    for y in range(2, THICK - 2):
        for x in range(1, width - 1):
            p[y][x] = OVERLAY
    return p


def main():
    os.makedirs(OUT, exist_ok=True)
    up = arrow_up()
    write("ScrollBar_ArrowUp", up)
    write("ScrollBar_ArrowDown", flip_rows(up))
    write("ScrollBar_ArrowLeft", transpose(up))
    write("ScrollBar_ArrowRight", [row[::-1] for row in transpose(up)])
    top = track_end_top()
    write("ScrollBar_TrackTop", top)
    write("ScrollBar_TrackBottom", flip_rows(top))
    write("ScrollBar_TrackLeft", transpose(top))
    write("ScrollBar_TrackRight", [row[::-1] for row in transpose(top)])
    write("ScrollBar_TrackVFill", track_fill_vertical())
    write("ScrollBar_TrackHFill", transpose(track_fill_vertical()))
    thumb = thumb_end_top()
    write("ScrollBar_ThumbTop", thumb)
    write("ScrollBar_ThumbBottom", flip_rows(thumb))
    write("ScrollBar_ThumbLeft", transpose(thumb))
    write("ScrollBar_ThumbRight", [row[::-1] for row in transpose(thumb)])
    write("ScrollBar_ThumbVFill", thumb_fill_vertical())
    write("ScrollBar_ThumbHFill", transpose(thumb_fill_vertical()))
    # The centred slider's middle zone is columns 46 and 47.
    write("Slider_Center_Background", slider_background(94, True))
    write("Slider_Center_Overlay", slider_overlay(94))
    write("Slider_Left_Background", slider_background(94, False))
    write("Slider_Left_Overlay", slider_overlay(94))


if __name__ == "__main__":
    main()
