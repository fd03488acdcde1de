#!/usr/bin/env python3
"""Writes the Dynamics panel's layout into Shared/resources/UI/Layout.

Run from the repository root; the file is committed, so this runs only when
the panel's geometry changes. Windows that the panel makes in code are
placed with <Child>; the layout makes the rest with <NewChild>. Band controls
bind through the dynamics link map ("controller.Dynamics-Linked.<name>"), so
that "Link All Bands" and the linked main and aux controls act on them; the
other controls bind the module's parameters ("dsp.Dynamics.<name>").
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from layoutwriter import (PROCESSING_MODE_WIDTH, child, new, key, radio, processing_mode_view,  # noqa: E402
                          threshold_slider, write_layout)

BANDS = 4
PANEL_W, PANEL_H = 980, 400
METER = (60, 30, 641, 85)           # right edge 700, top 30
METER_PAGE = (0, 0, 641, 66)
# The container ends on the panel's last row, 392, in the suite's 393 row
# stack.
CONTAINER_H = 268
CONTAINER = (60, 125, 910, CONTAINER_H)
# The panel draws divider lines (in panel coordinates) that the single band
# view fills: a box at x 570..780, y 129..389 with a rule at y 179, a rule at
# y 258 from x 300 to 564, and a rule at y 207 from x 792 to 890. The band's
# threshold group stands left of x 196, the limiter's rows above the rule at
# y 258 and the compressor's below it with their captions left of x 300, gain
# and mix over the rule at y 179 and the transfer curve under it, detection
# above the rule at y 207 and the switches below it; in the all bands view the
# columns stay left of x 780. Rectangles below are in the container's
# coordinates (panel minus 60, 125).
SLIDER_X, SLIDER_W = 240, 220       # panel 300..519, the readout right of it
CAPTION_X = 140                     # panel 200
MODES = ["None", "Highpass", "Highpass Flat", "Lowpass", "Lowpass Flat", "Highpasss/Lowpass", "Tilt"]


def dsp(name):
    return "dsp.Dynamics.%s" % name


def linked(name):
    return "controller.Dynamics-Linked.%s" % name


def sidechain_strip(prefix):
    """The side-chain controls on one path's filter curve."""
    buttons = [radio("Sidechain Filter Mode %d Button" % v, (4 + 26 * v, 2, 24, 16), v, MODES[v][:2],
                     dsp(prefix + "Sidechain Filter Mode"))
               for v in range(len(MODES))]
    return new("Window", "Sidechain Filter Buttons Background", (4, 2, 600, 20), hidden=True, children=buttons + [
        new("Label", "Sidechain Slope Label", (190, 2, 40, 16), props=[("Text", "String", "Slope")]),
        new("Combo Box", "Sidechain Slope", (232, 2, 70, 16), props=[key(dsp(prefix + "Sidechain Slope"))]),
        new("Label", "Ramp Amount Label", (190, 2, 40, 16), hidden=True, props=[("Text", "String", "Ramp")]),
        new("Saffron Scrub Text", "Ramp Amount", (232, 2, 70, 16), hidden=True,
            props=[key(dsp(prefix + "Sidechain Thrust"))]),
        new("On Off Button", "Sidechain Solo Button", (310, 2, 50, 16),
            props=[("Caption", "String", "Solo"), key(dsp("Solo Sidechain"))]),
    ])


def meter_view():
    name = "Dynamics panel meter view"
    pages = [child("%s Spectrum %d" % (name, 0), METER_PAGE), child("Dynamics Crossover View", METER_PAGE),
             child("%s Spectrum %d" % (name, 1), METER_PAGE),
             child("%s FilterCurve" % name, METER_PAGE, children=[sidechain_strip("")]),
             child("Aux%s Spectrum %d" % (name, 2), METER_PAGE),
             child("Aux%s FilterCurve" % name, METER_PAGE, children=[sidechain_strip("Aux: ")])]
    pages += [child("Dynamics Gain Reduction MultiTrace (Band %d)" % b, METER_PAGE) for b in range(BANDS)]
    buttons = [child("%s selection button %d" % (name, i + 1), (4 + 24 * i, 68, 22, 16)) for i in range(3 + BANDS)]
    return child(name, METER, children=pages + buttons)


def threshold_group(name, rect, prefix, n, narrow=False):
    """The compressor's threshold on the left handle, the limiter's on the
    right, the meter between them and the caption under all three. The
    meter makes itself 34 wide, or 22 with its narrow bars."""
    band = "%sBand %d " % (prefix, n)
    x, y, w, h = rect
    meter = 22 if narrow else 34
    side = (w - meter) // 2
    track = h - 24
    bars = [("Level Meter Width", "UInt", "4"), ("Reduction Meter Width", "UInt", "4")] if narrow else []
    return new("TavroThresholdGroup", name, rect, props=[("Label Text", "String", "Threshold")], children=[
        threshold_slider(name + " Left Slider", (0, 0, side, track), [key(linked(band + "Comp Threshold"))], True),
        child(name + " Meter", (side, 0, meter, track), props=bars),
        threshold_slider(name + " Right Slider", (side + meter, 0, side, track),
                         [key(linked(band + "Lim Threshold"))], False),
        child(name + " Text Label", (0, track + 6, w, 16)),
    ])


# The unit each readout carries after its number, by the control's name.
UNITS = {"Ratio": " : 1", "Attack": " ms", "Release": " ms", "Soft Knee": " dB", "Gain": " dB", "Mix": "%"}


def units(what):
    for end, unit in UNITS.items():
        if what.endswith(end):
            return [("Units", "String", unit)]
    return []


def single_band(prefix, i):
    n = i + 1
    band = "%sBand %d " % (prefix, n)
    label = "Single Band %d " % n
    # One row each, 32 apart: the caption left of the slider, the readout right
    # of it; four limiter rows above the rule, four compressor rows below.
    rows = [(what, SLIDER_X, 10 + 32 * r, SLIDER_W, CAPTION_X - SLIDER_X)
            for r, what in enumerate(["Lim Ratio", "Lim Attack", "Lim Release", "Lim Soft Knee"])]
    rows += [(what, SLIDER_X, 140 + 32 * r, SLIDER_W, CAPTION_X - SLIDER_X)
             for r, what in enumerate(["Comp Ratio", "Comp Attack", "Comp Release", "Comp Soft Knee"])]
    # Gain and mix in the curve's box, above its rule.
    rows += [("Gain", 546, 7, 125, -30), ("Mix", 546, 31, 125, -30)]
    controls = [new("TavroSliderGroup", label + what, (x, y, w, 20),
                    props=[("Label", "String", what), ("Label X Offset", "Int", str(dx))] + units(what) +
                    [key(linked(band + what))])
                for what, x, y, w, dx in rows]
    curve = new("Dynamics Curve", "Band %d Dynamics Curve" % n, (520, 64, 190, 190), props=[
        key(linked(prefix + "Mode"), "Mode Controller"), key(linked(band + "Gain"), "Gain Controller"),
        key(linked(band + "Comp Ratio"), "Comp Ratio Controller"),
        key(linked(band + "Comp Threshold"), "Comp Threshold Controller"),
        key(linked(band + "Comp Soft Knee"), "Comp Knee Controller"),
        key(linked(band + "Lim Ratio"), "Lim Ratio Controller"),
        key(linked(band + "Lim Threshold"), "Lim Threshold Controller"),
        key(linked(band + "Lim Soft Knee"), "Lim Knee Controller")])
    return new("Container visible on enum", "Band %d Container" % i, (0, 0, 720, CONTAINER_H), hidden=i != 0,
               props=[("Visible When Equal To", "Int", str(i)), key(dsp("Active Band"))],
               children=[threshold_group(label + "Threshold Group", (8, 6, 122, 250), prefix, n)] + controls + [curve])


def detection_views(prefix):
    method = dsp(prefix + "Detection Method")
    buttons = [radio(name, (x, 0, 56, 20), number, text, method)
               for name, x, number, text in (("Peak Button", 0, 0, "Peak"), ("Envelope Button", 60, 2, "Env"),
                                             ("RMS Button", 120, 1, "RMS"))]
    return [new("Window", "Detection Method View", (732, 53, 176, 20), children=buttons),
            new("Window", "Detection Method View Disabled", (732, 53, 176, 20), hidden=True, children=[
                new("Label", "Detection Method Disabled Label", (0, 0, 176, 20),
                    props=[("Text", "String", "Band bypassed")])])]


def all_bands(prefix):
    kids = []
    rows = ["Lim Ratio", "Comp Ratio", "Lim Attack", "Comp Attack", "Lim Release", "Comp Release", "Gain", "Mix"]
    # A column of 178 a band, left of the rule at x 780: the threshold group,
    # then its readouts, each under its caption (shortened to the 64 pixels
    # before the next band's group), one row each 32 pixels.
    short = {"Lim Attack": "Lim Att.", "Comp Attack": "Comp Att.", "Lim Release": "Lim Rel.",
             "Comp Release": "Comp Rel."}
    caption = [("Label Y Offset", "Int", "-16"), ("Label Font", "Default Font", "DEFAULTFONT_SMALLER")]
    for i in range(BANDS):
        n, x = i + 1, 4 + 178 * i
        band = "%sBand %d " % (prefix, n)
        kids.append(threshold_group("All Bands %d Threshold Group" % n, (x, 6, 110, 256), prefix, n, narrow=True))
        for r, what in enumerate(rows):
            kids.append(new("Saffron Scrub Text", "All Bands %d %s" % (n, what), (x + 112, 22 + 32 * r, 60, 18),
                            props=[("Label", "String", short.get(what, what))] + caption + units(what) +
                            [key(linked(band + what))]))
    kids.append(new("Saffron Scrub Text", "Global Gain", (732, 160, 72, 18),
                    props=[("Label", "String", "Output")] + caption + units("Gain") +
                    [key(dsp(prefix + "Global Gain"))]))
    return new("Container visible on bool", "All Bands Container", (0, 0, 910, CONTAINER_H), hidden=True,
               props=[key(dsp("Show All Bands"))], children=kids)


def container(name, prefix, hidden):
    single = new("Container visible on bool", "Single Band View", (0, 0, 910, CONTAINER_H),
                 props=[("Visible When True", "Bool", "false"), key(dsp("Show All Bands"))],
                 children=[single_band(prefix, i) for i in range(BANDS)] + detection_views(prefix))
    return new("Window", name, CONTAINER, hidden=hidden, children=[
        single, all_bands(prefix),
        new("On Off Button", "PDR Button", (732, 95, 60, 18), props=[("Caption", "String", "PDR")]),
        new("On Off Button", "Auto Gain Compensation", (798, 95, 90, 18),
            props=[("Caption", "String", "Auto Gain"), key(dsp(prefix + "Auto Gain Compensation"))]),
    ])


def layout():
    kids = [
        child("Reset PushButton", (900, 6, 64, 20)),
        child("Solo OnOffButton", (830, 6, 64, 20), hidden=True),
        meter_view(),
        processing_mode_view("Dynamics Processing Mode View", (720, 30, PROCESSING_MODE_WIDTH, 44), "dsp.Dynamics."),
        child("Dynamics Spectrum Mid Side Label"),
        child("Dynamics Inactive Overlay"),
        child("Single Band Left Nav Arrow", (720, 96, 16, 20), props=[("Caption Text", "String", "<")]),
        child("Show Single Band Button", (740, 96, 60, 20)),
        child("Single Band Right Nav Arrow", (804, 96, 16, 20), props=[("Caption Text", "String", ">")]),
        child("Show All Bands Button", (826, 96, 60, 20), props=[("Caption Text", "String", "All Bands")]),
        new("On Off Button", "Link Bands Button", (892, 96, 72, 20),
            props=[("Caption", "String", "Link Bands"), key(dsp("Link All Bands"))]),
        container("Main Processing Container", "", False),
        container("Aux Processing Container", "Aux: ", True),
    ]
    return kids


def main():
    write_layout("Dynamics Panel", PANEL_W, PANEL_H, layout(), "DYN")


if __name__ == "__main__":
    main()
