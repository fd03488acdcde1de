#!/usr/bin/env python3
"""Draws the thumb scrub text's wheel frames and arrows into Shared/resources/UI/png.

Run from the repository root; the files are committed, so this runs only when
the look changes. The wheel is 11 x 24: a rounded grey band with ridges that
move down one sixth of their spacing per frame, so the six frames loop. The
arrows (7 x 24, an up and a down triangle) are a grey mask the widget tints white.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngmask import grid, write  # noqa: E402

W, H = 11, 24
SPACING = 6
BODY = (0x5A, 0x62, 0x6A)
RIDGE = (0xB8, 0xC4, 0xCC)
EDGE = (0x2A, 0x2E, 0x32)
GREY = (0x80, 0x80, 0x80, 255)  # the arrows mask; the widget draws it white


def wheel(frame):
    rows = grid(W, H, (0, 0, 0, 0))
    for y in range(H):
        for x in range(W):
            # Rounded ends: the outermost rows are narrower.
            inset = 2 if y in (0, H - 1) else 1 if y in (1, H - 2) else 0
            if x < inset or x >= W - inset:
                continue
            edge = x == inset or x == W - 1 - inset or y == 0 or y == H - 1
            ridge = (y + frame) % SPACING == 0 and 1 < y < H - 2
            colour = EDGE if edge else RIDGE if ridge else BODY
            rows[y][x] = colour + (255,)
    return rows


def arrows():
    w = 7
    rows = grid(w, H, (0x80, 0x80, 0x80, 0))
    for i in range(4):
        for x in range(3 - i, 4 + i):
            rows[3 + i][x] = GREY        # up, tip at row 3
            rows[H - 4 - i][x] = GREY    # down, tip at row H - 4
    return rows


def main():
    for frame in range(6):
        write("Thumbwheel_Frame%d" % (frame + 1), wheel(frame))
    write("SaffronThumbScrubText_Arrows", arrows())


if __name__ == "__main__":
    main()
