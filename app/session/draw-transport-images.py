#!/usr/bin/env python3
"""Draws the transport row's button faces and its background, and the clip
tabs' caps and middle, into Shared/resources/UI/png/Transport.

Run from the repository root; the files are committed, so this runs only when
the look changes. Each face is a dark rounded key with a light sign; the lit
faces of the on/off buttons and the pressed faces of the push buttons draw the
sign in the product blue.
"""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ui", "widgets"))
from pngmask import OUT, coverage, write  # noqa: E402

FOLDER = os.path.join(OUT, "Transport")
W, H = 30, 26
KEY = (34, 37, 41)
KEY_DOWN = (24, 26, 29)
EDGE = (70, 75, 82)
SIGN = (200, 205, 210)
LIT = (145, 206, 250)


def rounded(w, h, r):
    def inside(x, y):
        cx = min(max(x, r), w - r)
        cy = min(max(y, r), h - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def triangle(ax, ay, bx, by, cx, cy):
    def side(px, py, qx, qy, x, y):
        return (qx - px) * (y - py) - (qy - py) * (x - px)

    def inside(x, y):
        d1 = side(ax, ay, bx, by, x, y)
        d2 = side(bx, by, cx, cy, x, y)
        d3 = side(cx, cy, ax, ay, x, y)
        return (d1 >= 0 and d2 >= 0 and d3 >= 0) or (d1 <= 0 and d2 <= 0 and d3 <= 0)
    return inside


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def any_of(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def ring(cx, cy, outer, inner):
    return lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer


def blend(under, over, a):
    return tuple(round(u + (o - u) * a / 255) for u, o in zip(under, over))


def face(sign, lit, down=False):
    """A key of W x H with the sign over it."""
    outer = coverage(W, H, rounded(W, H, 4))
    inner = coverage(W, H, rounded(W - 2, H - 2, 3.2))
    mark = coverage(W, H, sign)
    colour = LIT if lit else SIGN
    ground = KEY_DOWN if down else KEY
    rows = []
    for y in range(H):
        row = []
        for x in range(W):
            # The inner shape is drawn one pixel in from the edge.
            i = inner[y - 1][x - 1] if 0 < x < W - 1 and 0 < y < H - 1 else 0
            rgb = blend(EDGE, ground, i)
            rgb = blend(rgb, colour, mark[y][x])
            row.append(rgb + (outer[y][x],))
        rows.append(row)
    return rows


CX, CY = W / 2, H / 2
PLAY = triangle(CX - 4, CY - 6, CX - 4, CY + 6, CX + 6, CY)
PAUSE = any_of(box(CX - 5, CY - 6, CX - 2, CY + 6), box(CX + 2, CY - 6, CX + 5, CY + 6))
STOP = box(CX - 5, CY - 5, CX + 5, CY + 5)
SKIP_BACK = any_of(box(CX - 7, CY - 6, CX - 5, CY + 6), triangle(CX + 6, CY - 6, CX + 6, CY + 6, CX - 4, CY))
SKIP_FORWARD = any_of(box(CX + 5, CY - 6, CX + 7, CY + 6), triangle(CX - 6, CY - 6, CX - 6, CY + 6, CX + 4, CY))


def loop_sign(x, y):
    # An open ring with an arrow head at its gap.
    gap = x > CX and y < CY - 1 and x < CX + 7
    return (ring(CX, CY, 7.0, 5.0)(x, y) and not gap) or triangle(CX + 1, CY - 9.5, CX + 1, CY - 2.5,
                                                                     CX + 6, CY - 6)(x, y)


def follow_sign(x, y):
    # A play head: a bar with a small flag over two chevrons.
    bar = box(CX - 7, CY - 7, CX - 6, CY + 7)(x, y)
    flag = triangle(CX - 8.5, CY - 8, CX - 4.5, CY - 8, CX - 6.5, CY - 5)(x, y)
    chevrons = any_of(triangle(CX - 3, CY - 5, CX - 3, CY + 5, CX + 2, CY),
                      triangle(CX + 2, CY - 5, CX + 2, CY + 5, CX + 7, CY))(x, y)
    return bar or flag or chevrons


def main():
    for name, sign in (("play", PLAY), ("pause", PAUSE), ("loop", loop_sign), ("follow", follow_sign)):
        write(name + "_on", face(sign, True), FOLDER)
        write(name + "_off", face(sign, False), FOLDER)
    for name, sign in (("stop", STOP), ("skip_back", SKIP_BACK), ("skip_forward", SKIP_FORWARD)):
        write(name, face(sign, False), FOLDER)
        write(name + "_pressed", face(sign, True, True), FOLDER)
    # The clip tabs: a left cap, a middle column the tab repeats and a right
    # cap, lit for the selected tab.
    for state, ground, rim in (("active", (44, 52, 62), (110, 150, 185)), ("inactive", (30, 32, 36), (62, 66, 72))):
        th = 26
        cap = coverage(6, th, lambda x, y: y >= 0 and (x - 6) ** 2 + max(0, 5 - y) ** 2 <= 36)

        def column(x, y, edge):
            return rim if y == 0 or edge else ground
        left = [[column(x, y, x == 0) + (cap[y][x],) for x in range(6)] for y in range(th)]
        right = [list(reversed(row)) for row in left]
        mid = [[column(x, y, False) + (255,) for x in range(2)] for y in range(th)]
        write("clip_tab_left_" + state, left, FOLDER)
        write("clip_tab_mid_" + state, mid, FOLDER)
        write("clip_tab_right_" + state, right, FOLDER)
    # The row behind the seven keys: a plate with a one-pixel rim.
    w, h = 262, 34
    plate = coverage(w, h, rounded(w, h, 5))
    write("buttons_background",
          [[(22, 24, 27, plate[y][x]) if 0 < x < w - 1 and 0 < y < h - 1 else (52, 56, 61, plate[y][x])
            for x in range(w)] for y in range(h)], FOLDER)


if __name__ == "__main__":
    main()
