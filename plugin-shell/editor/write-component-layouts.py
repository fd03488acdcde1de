#!/usr/bin/env python3
"""Writes the single-module plug-in editors' layouts into Shared/resources/UI/Layout/:
"Layout_ComponentGlobalTools_Layout.layout" (the tools row every editor
shares) and one "Layout_<module>_MainWindow.layout" per deliverable (the tools
row, the global switches, the panel stack with the module's pages and the
input/output panel), all at the editor's size.

Run from the repository root; the files are committed, so this runs only when
a layout changes.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ui", "panels"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from layoutwriter import child, key, write_layout  # noqa: E402
from editorplaces import IO_WIDTH, STACK_WIDTH, io_buttons, io_panel, page_places  # noqa: E402

W, H = 1143, 495
TOOLS = (0, 0, W, 48)
STACK = (0, 50, STACK_WIDTH, 432)
IO = (W - IO_WIDTH, 50, IO_WIDTH, 432)


def caption(text):
    return ("Caption Text", "String", text)


def on_off(text, prefix):
    return [("Caption", "String", text), ("UndoPrefix", "String", prefix)]


def push(name, rect, text):
    return child(name, rect, props=[caption(text)])


def tools():
    return [
        child("Global Frame", (0, 0, W, 48)),
        push("Left Arrow PushButton", (300, 10, 28, 28), "<"),
        child("Preset Readout Frame", (330, 10, 384, 28)),
        child("Preset Readout", (334, 15, 377, 18)),
        push("Right Arrow PushButton", (716, 10, 28, 28), ">"),
        push("Presets PushButton", (752, 10, 80, 28), "PRESETS"),
        push("History PushButton", (838, 10, 80, 28), "HISTORY"),
        push("Undo PushButton", (924, 10, 60, 28), "UNDO"),
        push("Options PushButton", (990, 10, 80, 28), "OPTIONS"),
        push("Help PushButton", (1076, 10, 40, 28), "?"),
    ]


def main_window(pages, extra=()):
    page_rect = (0, 0, STACK[2], STACK[3])
    return [
        child("Background Image Window", (0, 0, W, H)),
        child("Global Tools Container", TOOLS, layout="Layout_ComponentGlobalTools_Layout"),
        child("Bypass Button", (12, 10, 72, 28), props=[("UndoPrefix", "String", "Bypass")]),
        child("Auto Gain Button", (92, 10, 96, 28), props=on_off("AUTO GAIN", "Auto Gain")),
        *extra,
        child("Panel Window Stack", STACK,
              children=[child(n, page_rect, layout=l, children=page_places(l)) for n, l in pages]),
        child("Auditioning Frame", (0, 482, W, 13)),
        child("Auditioning Label", (4, 483, 200, 11)),
        child("IOPanelParent", IO, children=[io_panel((0, 0, IO[2], IO[3]), mid_side=True), *io_buttons(0, 0)]),
    ]


MONO = child("Mono Button", (196, 10, 72, 28), props=on_off("MONO", "Mono") + [key("dsp.ChannelOps.Mono")])
DITHER = [
    child("Dither Button", (196, 10, 72, 28),
          props=on_off("DITHER", "Dither") + [key("dsp.Dither.Bypass"), ("Inverted", "Bool", "true")]),
    child("Dither Settings Button", (272, 10, 24, 28), props=[("Caption", "String", "...")]),
]

MODULES = [
    ("Equalizer", [("Panel Equalizer", "Equalizer Panel")], ()),
    ("Dynamics", [("Panel Dynamics", "Dynamics Panel")], ()),
    ("StereoImager", [("Panel StereoImager", "Stereo Imager Panel")], (MONO,)),
    ("VintageCompressor", [("VintageCompressor", "Vintage Compressor View")], ()),
    ("Maximizer", [("Panel Limiter", "Maximizer Panel"), ("Panel Dither", "Dither Panel")], DITHER),
    ("DynEq", [("Panel DynamicEQ", "Dynamic EQ Panel")], ()),
    ("VintageLimiter", [("VintageLimiter", "Vintage Limiter View")], ()),
    ("Exciter", [("Panel Exciter", "Exciter Panel")], ()),
    ("VintageEQ", [("VintageEQ", "Vintage EQ View")], ()),
    ("VintageTape", [("VintageTape", "Vintage Tape View")], ()),
]

if __name__ == "__main__":
    write_layout("Layout_ComponentGlobalTools_Layout", TOOLS[2], TOOLS[3], tools())
    for name, pages, extra in MODULES:
        write_layout("Layout_%s_MainWindow" % name, W, H, main_window(pages, extra))
