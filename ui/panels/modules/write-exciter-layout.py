#!/usr/bin/env python3
"""Writes the Exciter panel's layout into Shared/resources/UI/Layout.

Run from the repository root; the file is committed, so this runs only when
the panel's geometry changes. Windows that the panel makes in code are
placed with <Child>; the layout makes the rest with <NewChild>. Controls that
have a main and an aux twin bind through the exciter link map
("controller.Exciter-Linked.<name>"), so that "Link Processing Mode Controls"
acts on them; the others bind the module's parameters ("dsp.Exciter.<name>").
The oversample buttons are numbered here and bound by the panel (the
parameter is a bool).
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from layoutwriter import MODE_RADIOS, child, new, key, radio, write_layout  # noqa: E402

BANDS = 4
PANEL_W, PANEL_H = 980, 330
METER = (60, 30, 641, 88)           # right edge 700, top 30
METER_PAGE = (0, 0, 641, 70)
# Each page button is as large as its images: the crossover page's are 22 x 16,
# the post filters' 20 x 12, centred on the first. One post filter page shows
# at a time (main or aux), so their buttons share a place.
PAGE_BUTTONS = ((4, 72, 22, 16), (28, 74, 20, 12), (28, 74, 20, 12))
# A band's slider leaves room beside it for its widest readout ("100")
# before the next band's column.
BAND_PITCH, SLIDER_W = 150, 110
CONTAINER = (60, 125, 910, 190)
# Button name, "Mode" value.
MODES = [("Warm", 4), ("Retro", 1), ("Tape", 2), ("Tube", 3), ("Triode", 6), ("Dual Triode", 7)]


def dsp(name):
    return "dsp.Exciter.%s" % name


def linked(name):
    return "controller.Exciter-Linked.%s" % name


def meter_view():
    name = "Exciter Multi Meter View"
    pages = [child("%s Spectrum 0" % name, METER_PAGE), child("Exciter Crossover View", METER_PAGE),
             child("%s Difference Spectrum 1" % name, METER_PAGE), child("%s FilterCurve" % name, METER_PAGE),
             child("Aux%s Difference Spectrum 2" % name, METER_PAGE), child("Aux%s FilterCurve" % name, METER_PAGE)]
    buttons = [child("%s selection button %d" % (name, i + 1), rect) for i, rect in enumerate(PAGE_BUTTONS)]
    return child(name, METER, children=pages + buttons)


def container(name, prefix, hidden):
    kids = []
    for i in range(BANDS):
        n, x = i + 1, 10 + BAND_PITCH * i
        undo = "EXC %sBand %d " % ("Aux " if prefix else "", n)
        for what, y, units in (("Amount", 10, ""), ("Mix", 70, "%")):
            kids.append(new("Label", "%s%s Label Band %d" % (prefix, what, n), (x, y, 140, 14),
                            props=[("Text", "String", "Band %d %s" % (n, what))]))
            props = [("UndoPrefix", "String", undo + what)]
            if units:
                props.append(("UndoUnits", "String", units))
            props.append(key(linked("%sBand %d %s" % (prefix, n, what))))
            kids.append(new("TavroSliderGroup", "%s%s Slider Band %d" % (prefix, what, n), (x, y + 16, SLIDER_W, 30),
                            props=props))
    modes = [radio("%s%s Mode Button" % (prefix, mode), (4 + 90 * (i % 3), 24 * (i // 3), 86, 20), value, mode,
                   linked(prefix + "Mode"))
             for i, (mode, value) in enumerate(MODES)]
    for button in modes:
        button.props.insert(0, ("UndoPrefix", "String", "EXC %sMode" % ("Aux " if prefix else "")))
    kids.append(new("Window", "%sExciter Mode View" % prefix, (620, 10, 280, 44), children=modes))
    kids.append(radio("%sOversample Off Button" % prefix, (624, 86, 60, 20), 0, "1x"))
    kids.append(radio("%sOversample On Button" % prefix, (714, 86, 60, 20), 1, "4x"))
    return new("Window", name, CONTAINER, hidden=hidden, children=kids)


# The split's row: each side's power and solo switches and its control
# button, which names the side it shows ("Mid" or "Side", "Left" or
# "Right"), with the link switch between them.
SPLIT_PARTS = (("Main Power Button", "Bypass Main", 0, 20), ("Main Solo Button", "Solo Main", 22, 20),
               ("Main Control Button", None, 46, 54), ("Link Controls Button", "Link Processing Mode Controls", 104, 20),
               ("Aux Control Button", None, 128, 60), ("Aux Power Button", "Bypass Aux", 192, 20),
               ("Aux Solo Button", "Solo Aux", 214, 20))
PROCESSING_MODE_WIDTH = 234


def processing_mode_view(name, rect, prefix):
    """The processing-mode radios over prefix + "Processing Mode" and, for each
    split mode, its row of switches and captioned control buttons."""
    kids = [radio("%s Mode Selection" % mode, (x, 0, w, 18), i, mode, prefix + "Processing Mode", in_code=True)
            for i, (mode, x, w) in enumerate(MODE_RADIOS)]
    for mode, sides in (("Mid/Side", ("Mid", "Side")), ("Left/Right", ("Left", "Right"))):
        for part, param, x, w in SPLIT_PARTS:
            props = [key(prefix + param)] if param else []
            if part.endswith("Control Button"):
                props = [("ButtonText", "String", sides[0] if part.startswith("Main") else sides[1])]
            kids.append(child("%s %s" % (mode, part), (x, 22, w, 20), props=props))
    return child(name, rect, props=[key(prefix + "Mid/Side Selection", "Selected Mode Controller")], children=kids)


def layout():
    kids = [
        child("Reset PushButton", (900, 6, 64, 20)),
        child("Solo OnOffButton", (830, 6, 64, 20), hidden=True),
        meter_view(),
        processing_mode_view("Exciter Processing Mode View", (720, 30, PROCESSING_MODE_WIDTH, 44), "dsp.Exciter."),
        child("Exciter Spectrum Mid Side Label"),
        child("Exciter Inactive Overlay"),
        container("Main Processing Container", "", False),
        container("Aux Processing Container", "Aux: ", True),
    ]
    return kids


def main():
    write_layout("Exciter Panel", PANEL_W, PANEL_H, layout(), "EXC")


if __name__ == "__main__":
    main()
