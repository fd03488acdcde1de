#!/usr/bin/env python3
"""Writes the vintage compressor view's layout,
Shared/resources/UI/Layout/Vintage Compressor View.layout.

Run from the repository root; the file is committed, so this runs only when
the view's geometry changes. Windows the view makes in code are placed with
<Child>; the layout makes the controls with <NewChild>. The view binds the
threshold's left slider, the ratio, attack, release and gain slider groups,
the knee buttons and the auto-gain switch itself, per selected compressor;
the layout binds the rest: the mode buttons and the two side-chain solos.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from layoutwriter import child, new, key, label, radio, threshold_slider, write_layout  # noqa: E402

VIEW_W, VIEW_H = 900, 330
METER = (20, 26, 681, 204)           # the meter view; its right edge is column 700
PAGE = (0, 20, METER[2], METER[3] - 20)  # each page, below the page buttons
BUTTON_W, BUTTON_H = 28, 18
DSP = "dsp.Vintage Compressor."


# The right-hand column: each slider group under its caption (a line, 15
# rows), clear of the next caption.
SLIDERS = (("Ratio", 96), ("Attack", 146), ("Release", 196), ("Gain", 246))
SLIDER_X, SLIDER_W, SLIDER_H = 788, 76, 32
CAPTION_H = 15
# The small switches with a label beside them read "On" on their face.
SWITCH_CAPTION = ("Caption", "String", "On")
# Between the meter view and the column: the threshold, its caption on top,
# its slider (a handle 40 wide, 4 in so that a value as wide as "-12.0" stays
# inside) and the threshold meter (34 wide) beside it.
THRESHOLD = (702, 84, 80, 206)
THRESHOLD_SLIDER = (4, 22, 42, 180)
THRESHOLD_METER = (46, 22, 34, 180)


def meter_view():
    kids = []
    for i, prefix in enumerate(("", "Aux")):
        base = prefix + "VintageCompressor Meter View"
        kids.append(child("%s Spectrum %d" % (base, i), PAGE))
        kids.append(child(base + " FilterCurve", PAGE, children=[
            new("On Off Button", "Sidechain Solo Button", (8, 6, 20, 18),
                props=[key(DSP + ("Aux: " if prefix else "") + "Solo Sidechain"), SWITCH_CAPTION]),
            label("Sidechain Solo Label", "Solo side-chain", (32, 8, 100, 14)),
        ]))
    kids.append(child("VintageCompressor Aux MultiTrace", PAGE))
    kids.append(child("VintageCompressor Main MultiTrace", PAGE))
    for n in range(1, 5):
        kids.append(child("VintageCompressor Meter View selection button %d" % n,
                          ((n - 1) * (BUTTON_W + 2), 0, BUTTON_W, BUTTON_H)))
    return child("VintageCompressor Meter View", METER, children=kids)


def processing_mode_view():
    kids = [
        radio("Stereo Mode Selection", (0, 0, 60, 18), 0, "Stereo",
              DSP + "Processing Mode", key_first=True, in_code=True),
        radio("Mid/Side Mode Selection", (64, 0, 60, 18), 1, "Mid/Side",
              DSP + "Processing Mode", key_first=True, in_code=True),
        child("Left/Right Mode Selection", (128, 0, 40, 18), hidden=True),
    ]
    # The Main and Aux Control radios follow "Selected Mode Controller" and
    # name the side they show.
    parts = (("Main Power Button", "Bypass Main", 0, 20), ("Main Solo Button", "Solo Main", 22, 20),
             ("Main Control Button", "Mid", 44, 40), ("Link Controls Button", "Link Processing Mode Controls", 86, 20),
             ("Aux Control Button", "Side", 108, 47), ("Aux Power Button", "Bypass Aux", 157, 20),
             ("Aux Solo Button", "Solo Aux", 179, 20))
    for part, param, x, w in parts:
        if part.endswith("Control Button"):
            props = [("ButtonText", "String", param)]
        else:
            props = [key(DSP + param)]
        kids.append(child("Mid/Side " + part, (x, 24, w, 20), props=props))
    return child("VComp Processing Mode View", (701, 30, 199, 44),
                 props=[("Selected Mode Controller", "KeyPath", DSP + "Mid/Side Selection")], children=kids)


def view():
    grid = (METER[0] + PAGE[0], METER[1] + PAGE[1], PAGE[2], PAGE[3])
    return [
        new("Bitmap", "Vintage Background Image", (0, 0, VIEW_W, VIEW_H),
            props=[("Image", "Image", "UI/png/Vintage generic/vint_comp_background.png")]),
        child("VintageCompressorSpectrumGrid", grid),
        meter_view(),
        child("VintageCompressor Spectrum Mid Side Label"),
        processing_mode_view(),
        child("Reset PushButton", (820, 6, 64, 20)),
        new("TavroThresholdGroup", "Threshold Group", THRESHOLD, props=[("Label Text", "String", "Threshold")],
            children=[
                threshold_slider("Threshold Group Left Slider", THRESHOLD_SLIDER, [], True),
                child("Threshold Group Meter", THRESHOLD_METER),
                child("Threshold Group Right Slider", hidden=True),
            ]),
    ] + [w for caption, y in SLIDERS for w in (
        label("%s Label" % caption, caption, (SLIDER_X, y - CAPTION_H - 1, SLIDER_W, CAPTION_H)),
        new("TavroSliderGroup", "%s Slider Group" % caption, (SLIDER_X, y, SLIDER_W, SLIDER_H)),
    )] + [
        radio("Sharp Button", (20, 244, 80, 20), 0, "Sharp"),
        radio("Balanced Button", (110, 244, 80, 20), 1, "Balanced"),
        radio("Smooth Button", (200, 244, 80, 20), 2, "Smooth"),
        new("On Off Button", "Auto Gain Compensation", (SLIDER_X, 296, 20, 18), props=[SWITCH_CAPTION]),
        label("Auto Gain Label", "Auto Gain", (SLIDER_X + 24, 298, 86, CAPTION_H)),
        child("VintageCompressor Inactive Overlay", (0, 0, VIEW_W, VIEW_H)),
    ]


def main():
    write_layout("Vintage Compressor View", VIEW_W, VIEW_H, view(), "VCOMP")


if __name__ == "__main__":
    main()
