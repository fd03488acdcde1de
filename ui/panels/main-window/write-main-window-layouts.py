#!/usr/bin/env python3
"""Writes the suite main window's layouts, Shared/resources/UI/Layout/
"Layout_TavroMainWindow.layout" (the window: its global controls, the lane,
the IO panel and the panel stack with every page's own layout) and
"Layout_DitherCodecPreview_Advanced.layout" (the dither and codec preview
container), and the logo picture Shared/resources/UI/png/tavro7logo.png.

Windows the main window makes in code appear as <Child>; "Global Frame" and
"Tavro Logo" are made by the layout. The switches that the window leaves
unbound are bound here by key path ("dsp.<element>.<parameter>").

Run from the repository root; the files are committed, so this runs only when
a layout changes.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "plugin-shell", "editor"))
from pngmask import write, coverage, near_path, in_plate  # noqa: E402
from layoutwriter import child, new, key, write_layout  # noqa: E402
from editorplaces import IO_WIDTH, io_panel  # noqa: E402

W, H = 1290, 640
STACK = (10, 200, 1100, 430)
LOGO = "UI/png/tavro7logo.png"

# Page window name, its own layout (None: the page has none or the main
# window loads it later).
PAGES = [
    ("Panel Equalizer", "Equalizer Panel"),
    ("Panel Post Equalizer", "Post Equalizer Panel"),
    ("Panel Dynamics", "Dynamics Panel"),
    ("Panel Exciter", "Exciter Panel"),
    ("Panel StereoImager", "Stereo Imager Panel"),
    ("Panel Limiter", "Maximizer Panel"),
    ("VintageLimiter", "Vintage Limiter View"),
    ("Panel Element Plugin", None),
    ("Panel Dither", "Dither Panel"),
    ("Panel Add Module", None),
    ("Panel DynamicEQ", "Dynamic EQ Panel"),
    ("VintageTape", "Vintage Tape View"),
    ("VintageEQ", "Vintage EQ View"),
    ("VintageCompressor", "Vintage Compressor View"),
    ("CodecPreview", "Codec Preview View"),
]


def caption(text):
    return ("Caption Text", "String", text)


def on_off_caption(text):
    return ("Caption", "String", text)


def push(name, rect, text):
    return child(name, rect, props=[caption(text)])


def main_window():
    page_rect = (0, 0, STACK[2], STACK[3])
    pages = [child(name, page_rect, layout=layout) for name, layout in PAGES]
    return [
        new("Bitmap", "Global Frame", (0, 0, W, H)),
        new("Bitmap", "Tavro Logo", (1130, 8, 150, 40)),
        child("Bypass Frame", (10, 8, 172, 40)),
        child("Bypass Button", (16, 14, 72, 28)),
        child("AutoGain Button", (96, 14, 80, 28), props=[on_off_caption("AUTO GAIN")]),
        child("Channel Ops Frame", (190, 8, 172, 40)),
        child("Mono Button", (196, 14, 72, 28), props=[on_off_caption("MONO"), key("dsp.ChannelOps.Mono")]),
        child("L/R Swap Button", (276, 14, 80, 28), props=[on_off_caption("L/R SWAP"), key("dsp.ChannelOps.Switch L/R")]),
        push("Left Arrow PushButton", (380, 14, 28, 28), "<"),
        child("Preset Readout Frame", (410, 14, 300, 28)),
        push("Right Arrow PushButton", (712, 14, 28, 28), ">"),
        push("Presets PushButton", (750, 14, 80, 28), "PRESETS"),
        push("History PushButton", (836, 14, 80, 28), "HISTORY"),
        push("Undo PushButton", (922, 14, 60, 28), "UNDO"),
        push("Options PushButton", (988, 14, 80, 28), "OPTIONS"),
        push("Help PushButton", (1074, 14, 40, 28), "?"),
        # The lane's own "Add Module" tile and the crosses on its tiles add
        # and remove modules: its caption-less add and remove buttons stay
        # hidden.
        # Its caption stands in the 16 px row above the tiles.
        child("Filter Graph", (10, 62, 530, 118),
              props=[("Show Add and Remove Buttons", "Bool", "false"), ("Top Spacing", "UInt", "16"),
                     ("Bottom Spacing", "UInt", "0")],
              children=[child("Modules Label Text", (7, 1))]),
        child("Panel Window Stack", STACK, children=pages),
        # The meters panel with its windows placed as in the editors, in the
        # column right of the page stack, clear of the logo and the dither
        # container.
        io_panel((1124, 140, IO_WIDTH, 393), labels_apart=True),
        child("I/O Buttons Window", (1124, 480, IO_WIDTH, 14), children=[
            child("Input Lock Button", (23, 0, 14, 14)),
            child("Zoom Out Button", (57, 0, 16, 14)),
            child("Zoom In Button", (73, 0, 16, 14)),
            child("Output Lock Button", (109, 0, 14, 14)),
        ]),
        child("Dither Codec Preview Container", (1120, 540, 160, 90)),
    ]


# The modules' power sign, lit while the module plays (its bypass off), as on
# the lane's tiles; 16 square, centred beside its module's button.
POWER_ON = "UI/png/Signal Chain/power_button_active.png"
POWER_OFF = "UI/png/Signal Chain/power_button_inactive.png"


def power_switch(name, y, module):
    return child(name, (127, y + 9, 16, 16), props=[
        key("dsp.%s.Bypass" % module), ("Bits On", "Image", POWER_ON), ("Bits Off", "Image", POWER_OFF),
        ("Inverted", "Bool", "true"), ("Draw Color Overlay", "Bool", "false")])


def container():
    return [
        child("Codec Dither Frame", (0, 0, 160, 90)),
        push("Dither Panel PushButton", (8, 8, 104, 34), "DITHER"),
        power_switch("Dither Bypass Button", 8, "Dither"),
        push("Codec Preview PushButton", (8, 48, 104, 34), "CODEC PREVIEW"),
        power_switch("Codec Preview Bypass Button", 48, "Codec Preview"),
    ]


def logo():
    """A pale plate with a slanted seven and three rising bars."""
    w, h = 150, 40
    seven = near_path([(10, 9), (30, 9), (19, 32)], 2.2)
    bars = [(44 + 14 * i, 30 - 6 * i) for i in range(3)]

    def inside_bar(x, y):
        return any(bx <= x <= bx + 8 and top <= y <= 32 for bx, top in bars)

    plate = coverage(w, h, lambda x, y: in_plate(w, h, 6, x, y))
    mark = coverage(w, h, lambda x, y: seven(x, y) or inside_bar(x, y))
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            m = mark[y][x] / 255.0
            base = (38, 44, 52)
            ink = (214, 168, 74)
            rgb = tuple(round(b + (i - b) * m) for b, i in zip(base, ink))
            row.append(rgb + (plate[y][x],))
        rows.append(row)
    return rows


if __name__ == "__main__":
    write_layout("Layout_TavroMainWindow", W, H, main_window())
    write_layout("Layout_DitherCodecPreview_Advanced", 160, 90, container())
    write(os.path.splitext(LOGO[len("UI/png/"):])[0], logo())
