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
from layoutwriter import child, key, write_layout  # noqa: E402

W, H = 1143, 495
TOOLS = (0, 0, W, 48)
STACK = (0, 50, 996, 432)
IO = (997, 50, 146, 432)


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


def io_panel():
    gain = "dsp.Gain Input.%s"
    props = [(p + " Controller", "KeyPath", gain % p) for p in (
        "Gain Input Locked", "Gain Input Locked Offset", "Gain Input Left", "Gain Input Right",
        "Gain Output Locked", "Gain Output Locked Offset", "Gain Output Left", "Gain Output Right",
        "Input Lock", "Output Lock")]
    props += [(p + " Controller", "KeyPath", "dsp.Level Meter Output.%s" % p)
              for p in ("LUFS Scale Type", "Peak/RMS Scale Type", "K-System Scale Type")]
    return child("IOPanelParent", IO, children=[
        child("I/O Panel", (0, 0, IO[2], IO[3]), props=props, children=io_places())])


# The input/output panel's own places span x = -7 to 137 (its left slider
# starts left of it); the column beside the stack holds them all, moved
# 7 right. The level readouts above the meters (peak, then RMS or loudness)
# take the columns the panel's places leave them: two over each meter, the
# meter type labels between.
IO_SHIFT = 7
IO_READOUTS_X = (0, 27, 80, 107)


def io_places():
    places = []
    # The left output slider 6 further right than the panel places it, so
    # that its thumb leaves the scale marks' texts uncovered.
    sliders = (("Left Input Gain", -7), ("Right Input Gain", 37), ("Left Output Gain", 77), ("Right Output Gain", 115))
    places += [child(name + " Slider", (x + IO_SHIFT, 26, 14, 284)) for name, x in sliders]
    meters = (("Input IOLevelMeter", 18), ("Output IOLevelMeter", 97))
    places += [child(name, (x + IO_SHIFT, 54, 25, 274)) for name, x in meters]
    for i in range(4):
        places.append(child("Signal %d Clip Region Click Area" % i, (meters[i // 2][1] - 3 + IO_SHIFT, 51, 31, 10)))
    labels = (("in L", 15), ("in R", 42), ("out L", 94), ("out R", 121))
    places += [child("IO panel %s text" % name, (x + IO_SHIFT, 4, 7, 13)) for name, x in labels]
    places += [child("IO panel %s text" % name, (57 + IO_SHIFT, y, 28, 13))
               for name, y in (("Peak", 17), ("RMS", 34), ("LUFS", 34))]
    readouts = []
    for row, groups in enumerate(((0, 1), (2, 3))):
        for side, group in enumerate(groups):
            for channel in range(2):
                readouts.append(child("I/O Readout %d" % (group * 6 + channel),
                                      (IO_READOUTS_X[side * 2 + channel], row * 16, 27, 16)))
    readouts += [child("I/O Readout %d" % (24 + side), (IO_READOUTS_X[side * 2], 16, 54, 16)) for side in range(2)]
    places.append(child("I/O Readout Panel", (3 + IO_SHIFT, 19, 134, 32), children=readouts))
    places.append(child("Scale Mark 0", (55 + IO_SHIFT, 0, 25, 0)))
    places += [child("Gain Readout %d" % i, (x + IO_SHIFT, 369, 25, 0)) for i, x in enumerate((2, 34, 80, 112))]
    return places


def main_window(pages, extra=()):
    page_rect = (0, 0, STACK[2], STACK[3])
    return [
        child("Background Image Window", (0, 0, W, H)),
        child("Global Tools Container", TOOLS, layout="Layout_ComponentGlobalTools_Layout"),
        child("Bypass Button", (12, 10, 72, 28), props=[("UndoPrefix", "String", "Bypass")]),
        child("Auto Gain Button", (92, 10, 96, 28), props=on_off("AUTO GAIN", "Auto Gain")),
        *extra,
        child("Panel Window Stack", STACK,
              children=[child(n, page_rect, layout=l, children=PAGE_PLACES.get(l, [])) for n, l in pages]),
        child("Auditioning Frame", (0, 482, W, 13)),
        child("Auditioning Label", (4, 483, 200, 11)),
        io_panel(),
    ]


MONO = child("Mono Button", (196, 10, 72, 28), props=on_off("MONO", "Mono") + [key("dsp.ChannelOps.Mono")])
DITHER = [
    child("Dither Button", (196, 10, 72, 28),
          props=on_off("DITHER", "Dither") + [key("dsp.Dither.Bypass"), ("Inverted", "Bool", "true")]),
    child("Dither Settings Button", (272, 10, 24, 28), props=[("Caption", "String", "...")]),
]

# The vintage EQ view is laid out 1100 wide; the stack gives it 996 beside the
# input/output panel, and a press beyond it reaches nothing. Its right-hand
# controls are placed again inside it: the graph is 80 narrower and everything
# right of it moves 104 left with its background and dividers.
SHIFT = 104


def vintage_eq_places():
    places = [child(name, (-SHIFT, 0, 1100, 430)) for name in ("Vintage Background Image", "Dividers")]
    places += [child(name, (20, 60, 640 - SHIFT, 300))
               for name in ("VintageEQ Spectrum", "VintageEQSpectrumGrid", "VintageEQCurve")]
    places.append(child("Spectrum Processing Mode Label", (614 - SHIFT, 66, 40, 14)))
    columns = [
        ("EQP Low Frequency Selection Group", 680, 40, 200, 46), ("Low Boost Slider", 680, 92, 200, 30),
        ("Low Cut Slider", 680, 126, 200, 30), ("EQP High Boost Frequency Selection Group", 890, 40, 200, 46),
        ("High Boost Slider", 890, 92, 200, 30), ("High Q Slider", 890, 126, 200, 30),
        ("EQP High Atten Frequency Selection Group", 890, 162, 200, 46), ("High Cut Slider", 890, 212, 200, 30),
        ("MEQ Low Frequency Selection Group", 680, 254, 200, 46), ("Low-Mid Boost Slider", 680, 304, 200, 30),
        ("MEQ High Frequency Selection Group", 890, 254, 200, 46), ("High-Mid Boost Slider", 890, 304, 200, 30),
        ("MEQ Mid Frequency Selection Group", 680, 340, 410, 46), ("Mid Cut Slider", 680, 392, 200, 30),
        ("Reset PushButton", 1072, 8, 17, 17),
    ]
    places += [child(name, (x - SHIFT, y, w, h)) for name, x, y, w, h in columns]
    return places


PAGE_PLACES = {
    "Vintage EQ View": vintage_eq_places(),
}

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
