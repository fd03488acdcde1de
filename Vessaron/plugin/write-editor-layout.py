#!/usr/bin/env python3
"""Writes the suite editor's layout, Shared/resources/UI/Layout/
"Layout_MainWindow.layout": the suite main window (laid out by its own
"Layout_TavroMainWindow") placed again at the editor's size, with the tools
row, the logo and the dither and codec preview container in the top band,
the panel stack below them and the input/output column beside the stack.

Run from the repository root; the file is committed, so this runs only when
the layout changes.
"""
import os
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "ui", "panels"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "plugin-shell", "editor"))
from layoutwriter import child, write_layout  # noqa: E402
from editorplaces import IO_WIDTH, STACK_WIDTH, io_buttons, io_panel, page_places  # noqa: E402

W, H = 1143, 575
STACK = (0, 182, STACK_WIDTH, H - 182)
IO = (W - IO_WIDTH, STACK[1], IO_WIDTH, STACK[3])

# The pages (by window name and their own layout) whose controls are placed
# again inside the stack; the stack gives every page its size. The stack is
# 393 high, so the vintage EQ's right-hand column rises by 30 and the
# equalizer pages' band rows end on its last row. (The equalizer pages are
# laid out to the stack's width.)
PAGES = [
    ("VintageEQ", "Vintage EQ View"),
    ("Panel Equalizer", "Equalizer Panel"),
    ("Panel Post Equalizer", "Post Equalizer Panel"),
]
VINTAGE_EQ_RISE = 30


def main_window():
    return [
        child("Global Frame", (0, 0, W, H)),
        child("Preset Readout Frame", (410, 14, 384, 28)),
        child("Right Arrow PushButton", (796, 14, 28, 28)),
        child("Presets PushButton", (830, 14, 70, 28)),
        child("History PushButton", (904, 14, 70, 28)),
        child("Undo PushButton", (978, 14, 52, 28)),
        child("Options PushButton", (1034, 14, 70, 28)),
        child("Help PushButton", (1108, 14, 28, 28)),
        child("Tavro Logo", (560, 62, 150, 40)),
        child("Dither Codec Preview Container", (983, 88, 160, 90)),
        child("Panel Window Stack", STACK,
              children=[child(name, children=page_places(layout, VINTAGE_EQ_RISE, STACK[3])) for name, layout in PAGES]),
        # Bound by the main window's own layout.
        io_panel(IO, bind=False, mid_side=True),
        *io_buttons(IO[0], IO[1]),
    ]


if __name__ == "__main__":
    write_layout("Layout_MainWindow", W, H, [
        child("Background Image Window", (0, 0, W, H)),
        child("Tavro Main Window", (0, 0, W, H), children=main_window()),
        child("Preset Readout", (414, 19, 377, 18)),
    ])
