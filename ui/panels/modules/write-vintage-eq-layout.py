#!/usr/bin/env python3
"""Writes the Vintage EQ view's layout, Shared/resources/UI/Layout/"Vintage EQ View.layout",
and its two pictures, Shared/resources/UI/png/Vintage EQ/background.png (a dark
brushed panel with the two section plates) and dividers.png (the lines between
the sections).

Run from the repository root; the files are committed, so this runs only when
the view's geometry or look changes.

Windows that the view makes in code are placed with <Child>; the layout makes
the rest with <NewChild>. The eight sliders are bound to the main channel's
parameters through the link map; the view rebinds them to the channel the
processing mode edits.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from layoutwriter import child, new, key, radio, write_layout  # noqa: E402
from pngmask import write  # noqa: E402

VIEW = "VintageEQ"
W, H = 1100, 430
SPECTRUM = (20, 60, 640, 300)
EQP_PLATE = (672, 34, 424, 212)
MEQ_PLATE = (672, 248, 424, 178)
LINKED = "controller.VintageEQ-Linked."
DSP = "dsp.Vintage EQ."
IMAGES = "UI/png/Vintage EQ/"


def text(value):
    return ("ButtonText", "String", value)


def frequency_group(switch, rect, labels):
    """One frequency switch: its title, a row of circle buttons and a row of
    values, each value a button drawn as its caption alone from its circle's
    left edge. The title's and the values' rows are a line (15) high."""
    x, y, w, h = rect
    step = w // len(labels)
    circles = [child("CircleButtons %d Button" % i, (i * step + (step - 12) // 2, 0, 12, 12))
               for i in range(len(labels))]
    texts = [child("TextButtons %d Button" % i, (i * step + (step - 12) // 2, 0, step - 2, 15),
                   props=[text(label), ("Draw Label Only", "Bool", "true"),
                          ("Override Label Offsets with Layout", "Bool", "true")])
             for i, label in enumerate(labels)]
    return child("%s Selection Group" % switch, rect, children=[
        child("Label", (0, 0, w, 15), props=[("Text", "String", switch.split(" ", 1)[1])]),
        child("CircleButtons", (0, 16, w, 12), children=circles),
        child("TextButtons", (0, 30, w, 15), children=texts),
    ])


# A slider is as high as its knob; its caption stands above it, clear of the
# knob at the left end: the caption's top is the slider's middle row plus
# SLIDER_LABEL_Y minus half the caption's 15 rows, 3 rows above the slider.
SLIDER_H, SLIDER_LABEL_Y = 16, -18


def slider(name, param, x, y):
    """A slider group at (x, y), 200 wide, its caption above it."""
    label = name[:-len(" Slider")]
    return new("TavroSliderGroup", name, (x, y, 200, SLIDER_H),
               props=[("Label", "String", label), ("Label Y Offset", "Int", str(SLIDER_LABEL_Y)),
                      ("Readout X Offset", "Int", "-26"), ("Num Decimal Places", "UInt", "1"), key(LINKED + param)])


def processing_mode_view():
    kids = []
    for number, (mode, label) in enumerate((("Stereo", "Stereo"), ("Mid/Side", "Mid/Side"),
                                            ("Left/Right", "Left/Right"))):
        kids.append(radio("%s Mode Selection" % mode, (number * 80, 0, 76, 18), number, label, DSP + "Processing Mode",
                          in_code=True))
    for mode, selection in (("Mid/Side", "Mid/Side Selection"), ("Left/Right", "Left/Right Selection")):
        main, aux = ("Mid", "Side") if mode == "Mid/Side" else ("Left", "Right")
        kids += [
            child("%s Main Power Button" % mode, (0, 22, 20, 20), props=[key(DSP + "Bypass Main")]),
            child("%s Main Solo Button" % mode, (22, 22, 20, 20), props=[key(DSP + "Solo Main")]),
            child("%s Main Control Button" % mode, (46, 22, 54, 20), props=[text(main), key(DSP + selection)]),
            child("%s Link Controls Button" % mode, (104, 22, 20, 20),
                  props=[key(DSP + "Link Processing Mode Controls")]),
            child("%s Aux Control Button" % mode, (128, 22, 60, 20), props=[text(aux), key(DSP + selection)]),
            child("%s Aux Power Button" % mode, (192, 22, 20, 20), props=[key(DSP + "Bypass Aux")]),
            child("%s Aux Solo Button" % mode, (214, 22, 20, 20), props=[key(DSP + "Solo Aux")]),
        ]
    return child("Processing Mode View", (20, 6, 240, 44), children=kids)


def layout():
    hz = lambda values: [("%gk" % (v / 1000.0)) if v >= 1000 else str(v) for v in values]
    nodes = [
        new("Bitmap", "Vintage Background Image", (0, 0, W, H), props=[("Image", "Image", IMAGES + "background.png")]),
        new("Bitmap", "Dividers", (0, 0, W, H), props=[("Image", "Image", IMAGES + "dividers.png")]),
        child("Reset PushButton", (W - 28, 8, 17, 17), props=[
            ("Bits Normal", "String", "UI/png/Mid Side Section/reset_button_inactive.png"),
            ("Bits Pressed", "String", "UI/png/Mid Side Section/reset_button_active.png"),
            ("Bits Disabled", "String", "UI/png/Mid Side Section/reset_button_inactive.png")]),
        processing_mode_view(),
        child("%s Spectrum" % VIEW, SPECTRUM),
        child("VintageEQSpectrumGrid", SPECTRUM, props=[("Color", "Color", "#9A9590")]),
        child("VintageEQCurve", SPECTRUM, props=[("Color", "Color", "#FFBF52"), ("Curve Thickness", "Float", "2")]),
        child("Spectrum Processing Mode Label", (SPECTRUM[0] + SPECTRUM[2] - 46, SPECTRUM[1] + 6, 40, 14)),
        # Program section.
        frequency_group("EQP Low Frequency", (680, 40, 200, 46), hz([20, 30, 45, 60, 100])),
        slider("Low Boost Slider", "EQP Low Boost", 680, 106),
        slider("Low Cut Slider", "EQP Low Atten", 680, 140),
        frequency_group("EQP High Boost Frequency", (890, 40, 200, 46),
                        hz([3000, 4000, 5000, 8000, 10000, 12000, 16000])),
        slider("High Boost Slider", "EQP High Boost", 890, 106),
        slider("High Q Slider", "EQP High Boost Q", 890, 140),
        frequency_group("EQP High Atten Frequency", (890, 162, 200, 46), hz([5000, 10000, 20000])),
        slider("High Cut Slider", "EQP High Atten", 890, 228),
        # Mid-range section.
        frequency_group("MEQ Low Frequency", (680, 254, 200, 46), hz([200, 300, 500, 700, 1000])),
        slider("Low-Mid Boost Slider", "MEQ Low Boost", 680, 320),
        frequency_group("MEQ High Frequency", (890, 254, 200, 46), hz([1500, 2000, 3000, 4000, 5000])),
        slider("High-Mid Boost Slider", "MEQ High Boost", 890, 320),
        frequency_group("MEQ Mid Frequency", (680, 340, 410, 46),
                        hz([200, 300, 500, 700, 1000, 1500, 2000, 3000, 4000, 5000, 7000])),
        slider("Mid Cut Slider", "MEQ Mid Cut", 680, 406),
        child("%s Inactive Overlay" % VIEW, (0, 0, W, H)),
    ]
    return nodes


def inside(rect, x, y):
    rx, ry, rw, rh = rect
    return rx <= x < rx + rw and ry <= y < ry + rh


def background():
    rows = []
    for y in range(H):
        row = []
        for x in range(W):
            # A dark panel, a faint horizontal grain, lighter plates behind the sections.
            base = 34 + (y * 7) // H + ((x * 31 + y * 17) % 5 == 0)
            if inside(EQP_PLATE, x, y) or inside(MEQ_PLATE, x, y):
                base += 10
            row.append((base, base - 2, base - 5, 255))
        rows.append(row)
    return rows


def dividers():
    clear = (0, 0, 0, 0)
    line = (120, 112, 96, 200)
    rows = [[clear] * W for _ in range(H)]
    for x in range(EQP_PLATE[0], EQP_PLATE[0] + EQP_PLATE[2]):
        rows[MEQ_PLATE[1] - 1][x] = line
    for y in range(EQP_PLATE[1], MEQ_PLATE[1] + MEQ_PLATE[3]):
        rows[y][EQP_PLATE[0] - 2] = line
    for y in list(range(EQP_PLATE[1] + 4, EQP_PLATE[1] + EQP_PLATE[3] - 4)) + \
            list(range(MEQ_PLATE[1] + 4, MEQ_PLATE[1] + 92)):
        rows[y][885] = line
    return rows


def main():
    write_layout("Vintage EQ View", W, H, layout())
    write("Vintage EQ/background", background())
    write("Vintage EQ/dividers", dividers())


if __name__ == "__main__":
    main()
