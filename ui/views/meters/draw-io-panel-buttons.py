#!/usr/bin/env python3
"""Draws the IO panel's scanline strip and its zoom, lock and mid/side button
images into Shared/resources/UI/png.

Run from the repository root; the files are committed, so this runs only when
the look changes. The button sprites hold four rows of equal height, from the
top: on, off pressed, off, on pressed.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
from pngmask import coverage, write  # noqa: E402

CLEAR = (0, 0, 0, 0)


def scanlines(w, h):
    """Every second row dark, the rows between clear: laid over the meter bars."""
    return [[(0, 0, 0, 255) if y % 2 == 0 else CLEAR for _ in range(w)] for y in range(h)]


def face(w, h, pressed):
    """A rounded dark key with a one-pixel rim; pressed keys are darker."""
    base = 48 if pressed else 70
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            corner = (x in (0, w - 1)) and (y in (0, h - 1))
            if corner:
                row.append(CLEAR)
            elif x in (0, w - 1) or y in (0, h - 1):
                row.append((24, 24, 26, 255))
            else:
                shade = base + (h - y) * (2 if not pressed else 1)
                row.append((shade, shade, shade + 4, 255))
        rows.append(row)
    return rows


def stamp(pixels, alphas, colour, dx=0, dy=0):
    """Blends a coverage mask in one colour over the pixels."""
    for y, row in enumerate(alphas):
        for x, a in enumerate(row):
            if a == 0:
                continue
            r, g, b, pa = pixels[y + dy][x + dx]
            t = a / 255.0
            pixels[y + dy][x + dx] = (round(r + (colour[0] - r) * t), round(g + (colour[1] - g) * t),
                                      round(b + (colour[2] - b) * t), max(pa, a))
    return pixels


def zoom_sign(w, h, plus):
    cx, cy = w / 2.0, h / 2.0

    def inside(x, y):
        bar = abs(y - cy) <= 1.0 and abs(x - cx) <= 3.5
        post = plus and abs(x - cx) <= 1.0 and abs(y - cy) <= 3.5
        return bar or post

    return coverage(w, h, inside)


def zoom_sprite():
    w, h = 16, 14
    light, dim = (225, 225, 225), (170, 170, 170)
    columns = []
    for plus in (False, True):  # left column zooms out, right column zooms in
        sign = zoom_sign(w, h, plus)
        cells = [stamp(face(w, h, False), sign, light), stamp(face(w, h, True), sign, dim),
                 stamp(face(w, h, False), sign, light), stamp(face(w, h, True), sign, dim, 0, 1)]
        columns.append([row for cell in cells for row in cell])
    return [left + right for left, right in zip(*columns)]


def padlock(w, h, closed):
    """A padlock body with its shackle shut, or lifted and swung open."""
    body_top = 6

    def inside(x, y):
        if 2.5 <= x <= w - 2.5 and body_top + 0.5 <= y <= h - 1.5:
            keyhole = abs(x - w / 2.0) <= 0.8 and body_top + 3 <= y <= body_top + 5.5
            return not keyhole
        lift = 0.0 if closed else 2.0
        cx, cy, r0, r1 = w / 2.0, body_top + 0.5 - lift, 2.2, 3.7
        d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
        if y <= cy:
            return r0 <= d <= r1
        # The legs down to the body; the open shackle keeps only its left leg.
        left_leg = cx - r1 <= x <= cx - r0
        right_leg = cx + r0 <= x <= cx + r1
        return y <= body_top + 1 and (left_leg or (closed and right_leg))

    return coverage(w, h, inside)


def lock_sprite():
    w, h = 14, 14
    on, off = (236, 176, 72), (150, 150, 150)
    shut, open_ = padlock(w, h, True), padlock(w, h, False)
    cells = [stamp(face(w, h, False), shut, on), stamp(face(w, h, True), open_, off),
             stamp(face(w, h, False), open_, off), stamp(face(w, h, True), shut, (200, 150, 60), 0, 1)]
    return [row for cell in cells for row in cell]


LETTERS = {
    "M": ["#...#", "##.##", "#.#.#", "#...#", "#...#"],
    "S": [".###", "#...", ".##.", "...#", "###."],
    "L": ["#...", "#...", "#...", "#...", "####"],
    "R": ["###.", "#..#", "###.", "#.#.", "#..#"],
    "/": ["...#", "..#.", ".#..", ".#..", "#..."],
}


def icon(text, colour, w=22, h=11):
    pixels = face(w, h, False)
    x = (w - (sum(len(LETTERS[c][0]) for c in text) + len(text) - 1)) // 2
    for c in text:
        glyph = LETTERS[c]
        for gy, row in enumerate(glyph):
            for gx, ch in enumerate(row):
                if ch == "#":
                    pixels[3 + gy][x + gx] = colour + (255,)
        x += len(glyph[0]) + 1
    return pixels


def main():
    write("IOPanel_Scanlines", scanlines(11, 267))
    write("Hardware_Zoom_Buttons", zoom_sprite())
    write("button_lock", lock_sprite())
    write("io_mid_side_icon_enabled", icon("M/S", (236, 176, 72)))
    write("io_mid_side_icon_disabled(stereo)", icon("L/R", (150, 150, 150)))


if __name__ == "__main__":
    main()
