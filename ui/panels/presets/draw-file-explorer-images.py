#!/usr/bin/env python3
"""Draws the preset browser's row images in Shared/resources/UI/png: the
folder arrows (FileExplorer_ArrowRight_*.png closed, FileExplorer_ArrowDown_*
open), 9 x 9, and the folder icon (FileExplorer_Folder_*.png), 14 x 11, each
unselected (grey) and selected (white).

Run from the repository root; the files are committed, so this runs only when
the look changes.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
from pngmask import coverage, write  # noqa: E402

GREY = (168, 170, 174)
WHITE = (255, 255, 255)
def triangle(a, b, c):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    def inside(x, y):
        d1, d2, d3 = side(a, b, x, y), side(b, c, x, y), side(c, a, x, y)
        return (d1 >= 0 and d2 >= 0 and d3 >= 0) or (d1 <= 0 and d2 <= 0 and d3 <= 0)

    return inside


def folder(x, y):
    tab = 1.0 <= x <= 6.0 and 0.5 <= y <= 2.5
    body = 0.5 <= x <= 13.5 and 2.0 <= y <= 10.5
    hollow = 2.0 <= x <= 12.0 and 4.0 <= y <= 9.0
    return tab or (body and not hollow)


def main():
    shapes = {
        "FileExplorer_ArrowRight": (9, 9, triangle((2.0, 0.5), (7.5, 4.5), (2.0, 8.5))),
        "FileExplorer_ArrowDown": (9, 9, triangle((0.5, 2.0), (8.5, 2.0), (4.5, 7.5))),
        "FileExplorer_Folder": (14, 11, folder),
    }
    for name, (w, h, inside) in shapes.items():
        alphas = coverage(w, h, inside)
        for suffix, rgb in (("Unselected", GREY), ("Selected", WHITE)):
            write(name + "_" + suffix, [[rgb + (a,) for a in row] for row in alphas])


if __name__ == "__main__":
    main()
