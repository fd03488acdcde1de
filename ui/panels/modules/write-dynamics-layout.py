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
from layoutwriter import PROCESSING_MODE_WIDTH, child, new, key, radio, processing_mode_view, write_layout  # noqa: E402

BANDS = 4
PANEL_W, PANEL_H = 980, 400
METER = (60, 30, 641, 85)           # right edge 700, top 30
METER_PAGE = (0, 0, 641, 66)
CONTAINER = (60, 125, 910, 270)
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


def threshold_group(name, rect, prefix, n):
    band = "%sBand %d " % (prefix, n)
    return new("Threshold Slider", name, rect, props=[("Label Text", "String", "Threshold")], children=[
        child(name + " Left Slider", props=[key(linked(band + "Comp Threshold"))]),
        child(name + " Right Slider", props=[key(linked(band + "Lim Threshold"))]),
        child(name + " Meter"),
    ])


def single_band(prefix, i):
    n = i + 1
    band = "%sBand %d " % (prefix, n)
    label = "Single Band %d " % n
    rows = [("Lim Ratio", 110, 10), ("Lim Attack", 110, 50), ("Lim Release", 110, 90), ("Lim Soft Knee", 110, 130),
            ("Comp Ratio", 300, 10), ("Comp Attack", 300, 50), ("Comp Release", 300, 90),
            ("Comp Soft Knee", 300, 130), ("Gain", 110, 190), ("Mix", 300, 190)]
    # Each slider's readout stands right of it, before the next column.
    controls = [new("TavroSliderGroup", label + what, (x, y, 150, 34),
                    props=[("Label", "String", what), key(linked(band + what))]) for what, x, y in rows]
    curve = new("Dynamics Curve", "Band %d Dynamics Curve" % n, (500, 10, 190, 190), props=[
        key(linked(prefix + "Mode"), "Mode Controller"), key(linked(band + "Gain"), "Gain Controller"),
        key(linked(band + "Comp Ratio"), "Comp Ratio Controller"),
        key(linked(band + "Comp Threshold"), "Comp Threshold Controller"),
        key(linked(band + "Comp Soft Knee"), "Comp Knee Controller"),
        key(linked(band + "Lim Ratio"), "Lim Ratio Controller"),
        key(linked(band + "Lim Threshold"), "Lim Threshold Controller"),
        key(linked(band + "Lim Soft Knee"), "Lim Knee Controller")])
    return new("Container visible on enum", "Band %d Container" % i, (0, 0, 700, 270), hidden=i != 0,
               props=[("Visible When Equal To", "Int", str(i)), key(dsp("Active Band"))],
               children=[threshold_group(label + "Threshold Group", (10, 10, 80, 240), prefix, n)] + controls + [curve])


def detection_views(prefix):
    method = dsp(prefix + "Detection Method")
    buttons = [radio(name, (x, 0, 56, 20), number, text, method)
               for name, x, number, text in (("Peak Button", 0, 0, "Peak"), ("Envelope Button", 60, 2, "Env"),
                                             ("RMS Button", 120, 1, "RMS"))]
    return [new("Window", "Detection Method View", (720, 60, 180, 20), children=buttons),
            new("Window", "Detection Method View Disabled", (720, 60, 180, 20), hidden=True, children=[
                new("Label", "Detection Method Disabled Label", (0, 0, 180, 20),
                    props=[("Text", "String", "Band bypassed")])])]


def all_bands(prefix):
    kids = []
    rows = ["Lim Ratio", "Comp Ratio", "Lim Attack", "Comp Attack", "Lim Release", "Comp Release", "Gain", "Mix"]
    for i in range(BANDS):
        n, x = i + 1, 4 + 175 * i
        band = "%sBand %d " % (prefix, n)
        kids.append(threshold_group("All Bands %d Threshold Group" % n, (x, 5, 60, 250), prefix, n))
        for r, what in enumerate(rows):
            kids.append(new("Saffron Scrub Text", "All Bands %d %s" % (n, what), (x + 66, 5 + 30 * r, 100, 24),
                            props=[("Label", "String", what), key(linked(band + what))]))
    kids.append(new("Saffron Scrub Text", "Global Gain", (710, 220, 100, 24),
                    props=[("Label", "String", "Output"), key(dsp(prefix + "Global Gain"))]))
    return new("Container visible on bool", "All Bands Container", (0, 0, 910, 270), hidden=True,
               props=[key(dsp("Show All Bands"))], children=kids)


def container(name, prefix, hidden):
    single = new("Container visible on bool", "Single Band View", (0, 0, 910, 270),
                 props=[("Visible When True", "Bool", "false"), key(dsp("Show All Bands"))],
                 children=[single_band(prefix, i) for i in range(BANDS)] + detection_views(prefix))
    return new("Window", name, CONTAINER, hidden=hidden, children=[
        single, all_bands(prefix),
        new("On Off Button", "PDR Button", (720, 20, 60, 18), props=[("Caption", "String", "PDR")]),
        new("On Off Button", "Auto Gain Compensation", (790, 20, 90, 18),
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
        child("Single Band Left Nav Arrow", (720, 96, 16, 20)),
        child("Show Single Band Button", (740, 96, 60, 20)),
        child("Single Band Right Nav Arrow", (804, 96, 16, 20)),
        child("Show All Bands Button", (826, 96, 60, 20)),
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
