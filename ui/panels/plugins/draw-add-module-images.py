#!/usr/bin/env python3
"""Draws the add-module panel's pictures into Shared/resources/UI/png/Panel/AddModule/.

Run from the repository root; the files are committed. The two page tabs are
small lit or dark plates (their captions are the radio labels beside them);
the scanning indicator is a ring with one bright arc.
"""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
from pngmask import coverage, plate_button, write  # noqa: E402

FOLDER = "Panel/AddModule/"
TAB = 14


def nothing(x, y):
    return False


def dot(x, y):
    return math.hypot(x - TAB / 2, y - TAB / 2) <= 3.0


def tab(selected):
    if selected:
        return plate_button(TAB, TAB, 3, ((70, 74, 80), (150, 156, 164), (255, 186, 60)), dot)
    return plate_button(TAB, TAB, 3, ((34, 36, 40), (96, 100, 106), (0, 0, 0)), nothing)


def scanning_indicator(size=16):
    c = size / 2

    def ring(x, y):
        return 4.5 <= math.hypot(x - c, y - c) <= 7.0

    def arc(x, y):
        angle = math.atan2(y - c, x - c)
        return ring(x, y) and -math.pi / 2 <= angle <= math.pi / 6

    dim, lit = coverage(size, size, ring), coverage(size, size, arc)
    return [[(255, 186, 60, lit[y][x]) if lit[y][x] else (120, 124, 130, dim[y][x]) for x in range(size)]
            for y in range(size)]


def main():
    write(FOLDER + "tab_selected", tab(True))
    write(FOLDER + "tab_deselected", tab(False))
    write(FOLDER + "scanning_indicator", scanning_indicator())


if __name__ == "__main__":
    main()
