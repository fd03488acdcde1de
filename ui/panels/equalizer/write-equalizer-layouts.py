#!/usr/bin/env python3
"""Writes the Equalizer panels' layouts into Shared/resources/UI/Layout.

Run from the repository root; the files are committed, so this runs only when
the panel's geometry changes. Both panels share one geometry and differ only
in the element their key paths name ("Equalizer Panel.layout" and
"Post Equalizer Panel.layout").

Windows that the panel makes in code are placed with <Child>; the layout
makes the rest with <NewChild> and the layout types of the widget families.
"""
import os
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, HERE)
import bandshapes  # noqa: E402
from layoutwriter import child, new, key, radio, write_layout  # noqa: E402

BANDS = 8
# The panel fits the 996-wide page stack of both editors in three columns:
# the processing mode view at the left, wide enough for its captions; the
# curve and, below it, the band strip and the views under it; the view
# switches and the EQ mode buttons at the right. The curve keeps clear of
# the mode view also when the full view takes it down to the band strip.
# A radio button is as wide as its circle, its gap and its caption's label:
# 76 for "Left/Right" and "All Bands".
PANEL_W, PANEL_H = 996, 430
MODE_VIEW_W = 76
BAND_STEP = 104                     # one band enable button
BAND_ENABLE = (78, 259, BANDS * BAND_STEP + 6, 32)  # moved by the panel for each view; x is the panel's own
CURVE = (BAND_ENABLE[0], 19, BAND_ENABLE[2], 239)   # x, y, width, height (in the processing containers)
COLUMN_X, COLUMN_W = 919, 76        # the right-hand column


# The band shape view's windows, which the view makes in code, placed as
# bandshapes.py lays them out. Pictures keep their own size.
def band_shape_windows():
    windows = []
    for g, (group, label, _, _) in enumerate(bandshapes.SHAPE_GROUPS):
        x = bandshapes.group_x(g)
        label_w = bandshapes.text_width(bandshapes.GROUP_LABELS[label])
        windows.append(child("%s Group Radio Button" % group,
                             (x, bandshapes.GROUP_Y, bandshapes.GROUP_W, bandshapes.GROUP_H)))
        windows.append(child("Group %d Label" % g, (bandshapes.group_centre(g) - label_w // 2, bandshapes.LABEL_Y,
                                                    label_w, bandshapes.TEXT_H)))
        bracket_x, bracket_w, _ = bandshapes.bracket(g)
        windows.append(child("Group %d Bracket" % g,
                             (bracket_x, bandshapes.BRACKET_Y, bracket_w, bandshapes.BRACKET_H)))
        for shape, sx, w in bandshapes.shape_row(g):
            windows.append(child("%s Shape Radio Button" % shape, (sx, bandshapes.SHAPE_Y, w, bandshapes.TEXT_H)))
    return windows


def caption(text, below, units=None):
    """A band control's caption, below rows under the control's top, and its
    units."""
    props = [("Label", "String", text), ("Label Y Offset", "Int", str(below))]
    return props + [("Units", "String", units)] if units else props


def band_controls(element, prefix):
    """The band info view of one channel, in its "Band Controls Container"."""
    linked = "controller.%s-Linked.%s" % (element, prefix)
    shape_views = [child("Band %d Band Shape View" % i, (10, 8, bandshapes.VIEW_W, bandshapes.VIEW_H),
                         children=band_shape_windows()) for i in range(BANDS)]
    return child("Band Controls Container", (BAND_ENABLE[0], 4, BAND_ENABLE[2], 135), children=shape_views + [
        new("Saffron Scrub Text", "Freq Scrub Text", (330, 14, 90, 20), props=caption("Frequency", 22, "Hz")),
        new("Saffron Scrub Text", "Gain Scrub Text", (430, 14, 90, 20), props=caption("Gain", 22, "dB")),
        new("Bitmap", "Discrete Q Background", (528, 8, 142, 32), hidden=True),
        new("Label", "Discrete Q Background Label", (528, 42, 142, 14), hidden=True,
            props=[("Text", "String", "Slope (dB/oct)")]),
        new("TavroSliderGroup", "Q Slider", (530, 10, 140, 24), props=caption("Q", 20)),
        child("Discrete Q 12 Button", (532, 14, 40, 20)),
        child("Discrete Q 24 Button", (578, 14, 40, 20)),
        child("Discrete Q 48 Button", (624, 14, 40, 20)),
        new("TavroSliderGroup", "Phase Slider", (690, 10, 110, 24), props=caption("Phase", 20)),
        new("On Off Button", "Surgical Mode Button", (690, 50, 140, 20),
            props=[("Caption", "String", "Surgical"), key(linked + "Surgical Enable")]),
    ])


def main_view(element, prefix):
    return child("Main View Container", (0, 291, PANEL_W, 139), children=[
        band_controls(element, prefix),
        radio("Analog Mode Button", (COLUMN_X, 10, COLUMN_W, 20), 0, "Analog", "dsp.%s.EQ Mode" % element,
              key_first=True),
        radio("Digital Mode Button", (COLUMN_X, 34, COLUMN_W, 20), 1, "Digital", "dsp.%s.EQ Mode" % element,
              key_first=True),
        new("On Off Button", "Matching Button", (COLUMN_X, 70, COLUMN_W - 26, 20),
            props=[("Caption", "String", "Match")]),
        new("On Off Button", "Matching Power Button", (COLUMN_X + COLUMN_W - 23, 70, 22, 20),
            props=[key("dsp.%s.Matching" % element)]),
    ])


def all_bands_view():
    windows = []
    for n in range(1, BANDS + 1):
        x = BAND_ENABLE[0] + (n - 1) * BAND_STEP + 6
        windows += [
            new("Saffron Scrub Text", "Band %d Freq Scrub Text" % n, (x, 6, 90, 20)),
            new("Saffron Scrub Text", "Band %d Gain Scrub Text" % n, (x, 30, 90, 20)),
            new("Label", "Band %d Gain Disabled Text" % n, (x, 30, 90, 20), hidden=True,
                props=[("Text", "String", "-")]),
            new("Saffron Scrub Text", "Band %d Q Scrub Text" % n, (x, 54, 90, 20)),
            new("Label", "Band %d Q Disabled Text" % n, (x, 54, 90, 20), hidden=True,
                props=[("Text", "String", "-")]),
            child("Band %d Discrete Q 12 Button" % n, (x, 54, 28, 20)),
            child("Band %d Discrete Q 24 Button" % n, (x + 31, 54, 28, 20)),
            child("Band %d Discrete Q 48 Button" % n, (x + 62, 54, 28, 20)),
        ]
    return child("All Bands View Container", (0, 323, PANEL_W, 107), children=windows)


def band_enable_view(element, prefix):
    """The row of band buttons; each band's switch sits at its left end."""
    linked = "controller.%s-Linked.%s" % (element, prefix)
    props = [("Num Bands", "UInt", str(BANDS)), ("Band Button Width", "UInt", str(BAND_STEP))]
    props += [("Band %d Enable Controller" % n, "KeyPath", linked + "Band %d Enable" % n) for n in range(1, BANDS + 1)]
    buttons = [new("On Off Button", "Band %d Enable Button" % n, ((n - 1) * BAND_STEP + 6, 6, 20, 20),
                   props=[key(linked + "Band %d Enable" % n)]) for n in range(1, BANDS + 1)]
    return child("Band Enable View", BAND_ENABLE, props=props, children=buttons)


def processing_container(name, curve, readout, element, prefix):
    return child(name, (0, 0, PANEL_W, PANEL_H), children=[
        child(curve, CURVE),
        child(readout, (CURVE[0] + CURVE[2] - 150, CURVE[1] + 30, 140, 40)),
        band_enable_view(element, prefix),
        main_view(element, prefix),
        all_bands_view(),
    ])


def snapshot_view():
    """Your audio on the left half, the reference on the right; each slider's
    readout follows it on the right, with room for three digits. The view
    ends at row 392, inside the suite's 393-row page."""
    left, right, half = 20, 430, 396
    buttons = [
        ("Your Audio Record Button", (left, 4, 90, 22)), ("Your Audio Stop Button", (left, 4, 90, 22)),
        ("Your Audio Clear Button", (left + 94, 4, 60, 22)), ("Reference Record Button", (right, 4, 90, 22)),
        ("Reference Stop Button", (right, 4, 90, 22)), ("Reference Clear Button", (right + 94, 4, 60, 22)),
        ("Reference Button", (right + 180, 4, 70, 22)), ("6dB Guide Button", (right + 254, 4, 70, 22)),
        ("Pink Noise Button", (right + 328, 4, 70, 22)),
    ]
    rect = (BAND_ENABLE[0], 291, BAND_ENABLE[2], 102)
    captions = {"Record": "Record", "Stop": "Stop", "Clear": "Clear", "Reference Button": "Reference",
                "6dB Guide Button": "6 dB", "Pink Noise Button": "Pink"}

    def caption(name):
        for part, text in captions.items():
            if part in name:
                return [("Caption Text", "String", text)]
        return []
    return child("SnapshotView", rect, children=[child(n, r, props=caption(n)) for n, r in buttons] + [
        child("Source Spectrum", (left, 30, half, 40)),
        child("Target Spectrum", (right, 30, half, 40)),
        child("Target Capture Text", (left, 30, half, 40)),
        child("Reference Capture Text", (right, 30, half, 40)),
        child("Smoothing Slider", (left, 72, half - 24, 30)),
        child("Amount Slider", (right, 72, half - 24, 30)),
    ])


MODE_VIEW_TOP = 224


def processing_mode_view(element):
    """The mode radios over "Processing Mode"; each split mode's channel
    radios over its own selection, its power, solo and link switches."""
    dsp = "dsp.%s." % element
    kids = []
    for number, mode in enumerate(("Stereo", "Mid/Side", "Left/Right")):
        kids.append(radio("%s Mode Selection" % mode, (0, number * 20, MODE_VIEW_W, 18), number, mode,
                          dsp + "Processing Mode",
                          key_first=True, in_code=True))
    for mode in ("Mid/Side", "Left/Right"):
        parts = (("Main Power Button", "Bypass Main"), ("Main Solo Button", "Solo Main"),
                 ("Main Control Button", mode + " Selection"), ("Link Controls Button", "Link Processing Mode Controls"),
                 ("Aux Control Button", mode + " Selection"), ("Aux Power Button", "Bypass Aux"),
                 ("Aux Solo Button", "Solo Aux"))
        for i, (part, param) in enumerate(parts):
            kids.append(child("%s %s" % (mode, part), (0, 64 + i * 15, 50, 14), props=[key(dsp + param)]))
    # Its split modes' last switches end at row 391, inside the suite's
    # 393-row page as well as the single-module editor's 432.
    return child("Equalizer Processing Mode View", (0, MODE_VIEW_TOP, MODE_VIEW_W, 168), children=kids)


def panel(element):
    return [
        child("EQ Spectrum", CURVE),
        processing_container("Main Processing Container", "EQ Curve Main", "Equalizer Curve Readout Main",
                             element, ""),
        processing_container("Aux Processing Container", "EQ Curve Aux", "Equalizer Curve Readout Aux",
                             element, "Aux: "),
        snapshot_view(),
        new("Divider", "EQ Bottom Divider", (BAND_ENABLE[0], BAND_ENABLE[1], BAND_ENABLE[2], 1)),
        radio("Show Main View Button", (COLUMN_X, 100, COLUMN_W, 20), 0, "Main", "dsp.%s.Active View" % element,
              key_first=True),
        radio("Show All Bands View Button", (COLUMN_X, 124, COLUMN_W, 20), 1, "All Bands",
              "dsp.%s.Active View" % element, key_first=True),
        radio("Show Full View Button", (COLUMN_X, 148, COLUMN_W, 20), 2, "Full", "dsp.%s.Active View" % element,
              key_first=True),
        processing_mode_view(element),
        child("Reset PushButton", (COLUMN_X + COLUMN_W - 37, 0, 36, 16)),
    ]


def main():
    write_layout("Equalizer Panel", PANEL_W, PANEL_H, panel("Equalizer"))
    write_layout("Post Equalizer Panel", PANEL_W, PANEL_H, panel("Post Equalizer"))


if __name__ == "__main__":
    main()
