#!/usr/bin/env python3
"""Draws the pictures of the task progress window (the dark background the
dialogs scale under their controls is the options dialog's picture, drawn by
ui/panels/dialogs/draw-option-images.py):

- Shared/resources/UI/png/Dialog/ProgressDialog/prg_cancel_inactive_v1.png and
  prg_cancel_active_v1.png: the task list's cancel button, 24 x 24, a round
  plate with a cross, lighter while pressed.

Run from the repository root; the files are committed, so this runs only when
the look changes.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
from pngmask import coverage, in_plate, write  # noqa: E402

BUTTON = 24


def in_cross(x, y, half_width=1.3, inset=7.5):
    c = BUTTON / 2
    if not (inset <= x <= BUTTON - inset and inset <= y <= BUTTON - inset):
        return False
    return abs((x - c) - (y - c)) <= half_width * 1.41 or abs((x - c) + (y - c)) <= half_width * 1.41


def in_disc(x, y, r):
    c = BUTTON / 2
    return (x - c) ** 2 + (y - c) ** 2 <= r * r


def button(name, plate, cross):
    disc = coverage(BUTTON, BUTTON, lambda x, y: in_disc(x, y, BUTTON / 2 - 0.5))
    mark = coverage(BUTTON, BUTTON, in_cross)
    rows = []
    for y in range(BUTTON):
        row = []
        for x in range(BUTTON):
            m = mark[y][x] / 255
            colour = tuple(round(plate[c] * (1 - m) + cross[c] * m) for c in range(3))
            row.append(colour + (disc[y][x],))
        rows.append(row)
    write("Dialog/ProgressDialog/" + name, rows)


def main():
    button("prg_cancel_inactive_v1", (72, 76, 82), (191, 223, 255))
    button("prg_cancel_active_v1", (110, 116, 124), (255, 255, 255))


if __name__ == "__main__":
    main()
