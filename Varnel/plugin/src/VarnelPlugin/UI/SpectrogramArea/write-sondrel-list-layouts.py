#!/usr/bin/env python3
"""Writes the tapped-source list's layouts into the plug-in's resources.

Run from the repository root; the files are committed, so this runs only when
the geometry changes. A row is 340 x 25: source box, visibility and focus
boxes, colour button. The list holds two columns of four rows, each column
under its own four headers; its size comes from its background image
(draw-sondrel-list-images.py), so neither root carries geometry: the parent
places both windows.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join("ui", "panels"))
import layoutwriter  # noqa: E402
from layoutwriter import child, document  # noqa: E402

layoutwriter.LAYOUTS = os.path.join("Varnel", "plugin", "src", "VarnelPlugin", "resources", "UI", "Layout")

ROW_W, ROW_H = 340, 25
COLUMN_GAP = 10
HEADER_H = 16
ROWS_PER_COLUMN = 4
# Left edge of each header in its column, over the widget it names.
HEADERS = (("Sondrel", 4), ("Show", 192), ("Focus", 230), ("Color", 288))


def entry():
    return [
        child("Taps Combo Box", (4, 2, 180, 21)),
        child("Slot Visible CheckBox", (200, 5, 16, 16)),
        child("Slot Saturation Solo CheckBox", (240, 5, 16, 16)),
        child("Color Picker Button", (272, 6, 60, 13)),
    ]


def header_width(i):
    right = HEADERS[i + 1][1] - 2 if i + 1 < len(HEADERS) else ROW_W
    return right - HEADERS[i][1]


def sondrel_list():
    nodes = []
    for column in range(2):
        left = column * (ROW_W + COLUMN_GAP)
        for i, (caption, x) in enumerate(HEADERS):
            nodes.append(child("%s %d" % (caption, column), (left + x, 1, header_width(i), HEADER_H - 2)))
    for plane in range(2 * ROWS_PER_COLUMN):
        column, row = divmod(plane, ROWS_PER_COLUMN)
        nodes.append(child("Sondrel Entry %d" % plane,
                           (column * (ROW_W + COLUMN_GAP), HEADER_H + row * ROW_H, ROW_W, ROW_H)))
    return nodes


def write(name, nodes):
    text = document(0, 0, nodes).replace('<TsCanvasLayout-1 X="0" Y="0" Width="0" Height="0">', "<TsCanvasLayout-1>")
    os.makedirs(layoutwriter.LAYOUTS, exist_ok=True)
    with open(os.path.join(layoutwriter.LAYOUTS, name + ".layout"), "w") as f:
        f.write(text)


def main():
    write("Layout_SondrelEntry", entry())
    write("Layout_SondrelList", sondrel_list())


if __name__ == "__main__":
    main()
