#!/usr/bin/env python3
"""Draws the plain skin's scroll bar and slider pieces into Shared/resources/UI/png.

Run from the repository root; the files are committed, so this runs only when
the look changes. Every piece is drawn here from flat colours and outlines.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngmask import flip_columns, flip_rows, grid, transpose, write  # noqa: E402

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


def end_piece(width, fill, edge, inner_edge):
    # Rounded cap: the edge colour on the outer edges, fill inside.
    p = grid(width, END, fill)
    for x in range(width):
        p[0][x] = CLEAR if x in (0, width - 1) else edge
    for y in range(1, END):
        p[y][0] = p[y][width - 1] = edge
        p[y][1] = p[y][width - 2] = inner_edge
    return p


def fill_piece(width, fill, edge, inner_edge):
    p = grid(width, 1, fill)
    p[0][1] = p[0][width - 2] = inner_edge
    p[0][0] = p[0][width - 1] = edge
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


def write_ends(up, down, left, right, piece):
    # A piece drawn for the top of a vertical bar, turned for the other ends.
    across = transpose(piece)
    write(up, piece)
    write(down, flip_rows(piece))
    write(left, across)
    write(right, flip_columns(across))


def write_fills(vertical, horizontal, piece):
    write(vertical, piece)
    write(horizontal, transpose(piece))


def main():
    write_ends("ScrollBar_ArrowUp", "ScrollBar_ArrowDown", "ScrollBar_ArrowLeft", "ScrollBar_ArrowRight", arrow_up())
    write_ends("ScrollBar_TrackTop", "ScrollBar_TrackBottom", "ScrollBar_TrackLeft", "ScrollBar_TrackRight",
               end_piece(THICK, TRACK, OUTLINE, TRACK_EDGE))
    write_fills("ScrollBar_TrackVFill", "ScrollBar_TrackHFill", fill_piece(THICK, TRACK, OUTLINE, TRACK_EDGE))
    write_ends("ScrollBar_ThumbTop", "ScrollBar_ThumbBottom", "ScrollBar_ThumbLeft", "ScrollBar_ThumbRight",
               end_piece(THUMB, THUMB_FILL, THUMB_EDGE, THUMB_FILL))
    write_fills("ScrollBar_ThumbVFill", "ScrollBar_ThumbHFill", fill_piece(THUMB, THUMB_FILL, THUMB_EDGE, THUMB_FILL))
    # The centred slider's middle zone is columns 46 and 47.
    write("Slider_Center_Background", slider_background(94, True))
    write("Slider_Center_Overlay", slider_overlay(94))
    write("Slider_Left_Background", slider_background(94, False))
    write("Slider_Left_Overlay", slider_overlay(94))


if __name__ == "__main__":
    main()
