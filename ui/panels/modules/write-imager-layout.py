#!/usr/bin/env python3
"""Writes the stereo imager panel's layout, Shared/resources/UI/Layout/"Stereo Imager Panel.layout".

Run from the repository root; the file is committed, so this runs only when
the geometry changes. Windows that the panel makes in code are placed with
<Child>; the layout makes the four band width sliders and the two stereoizer
buttons with <NewChild> and binds them, and the delay slider, by key path.

The meter view spans the top; below it the vectorscope with its mode buttons
and the two meters left of the divider line at x = 471, the band sliders
right of it, then the stereoizer switch pair and its delay slider.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from layoutwriter import child, new, key, label, write_layout  # noqa: E402

PANEL_W, PANEL_H = 980, 400
METER = "StereoImager panel meter view"
MODULE = "dsp.Stereo Imager"
BANDS = 4
# A dark track under a pale green tick.
METER_LOOK = [("Track Color", "Color", "#2B3036"), ("Tick Color", "Color", "#D0F9DF")]


def meter_view():
    page = (0, 0, 641, 85)
    pages = [child("%s Spectrum 0" % METER, page), child("Stereo Imager Crossover View", page),
             child("Stereo Width Spectrum", page), child("Correlation trace", page)]
    buttons = [child("%s selection button %d" % (METER, i + 1), (4 + 22 * i, 87, 20, 12)) for i in range(3)]
    return child(METER, (60, 20, 641, 100), children=pages + buttons)


def layout():
    windows = [
        child("Reset PushButton", (900, 6, 64, 20)),
        child("Solo OnOffButton", (830, 6, 64, 20), hidden=True),
        meter_view(),
        # The vectorscope between its mode buttons (left) and the
        # correlation meter (right), the balance meter below it.
        child("Vectorscope", (120, 130, 180, 180)),
        child("Imager Mode Btn Group", (60, 130, 44, 66)),
        child("Imager Mode Btn Group 1 Button", (60, 196, 44, 20)),
        child("Imager Mode Btn Group 2 Button", (60, 220, 44, 20)),
        child("Imager Mode Btn Group 0 Button", (60, 244, 44, 20)),
        child("Correlation Meter", (320, 130, 14, 180), props=METER_LOOK),
        child("Balance Meter", (120, 330, 180, 14), props=METER_LOOK),
    ]
    # Each band's width slider under its caption (a line, 15 rows), clear of
    # the next caption.
    for b in range(1, BANDS + 1):
        y = 140 + 48 * (b - 1)
        windows.append(label("Band %d Width Label" % b, "Band %d Width" % b, (500, y - 16, 300, 15)))
        windows.append(new("TavroSliderGroup", "Band %d Widening" % b, (500, y, 300, 28),
                           props=[("UndoPrefix", "String", "IMG Band %d Width" % b), ("UndoUnits", "String", "%"),
                                  key("%s.Band %d Width Percent" % (MODULE, b))]))
    windows += [
        label("Stereoizer Label", "Stereoizer", (850, 124, 84, 15)),
        # The switch's two values side by side, each lit while the switch
        # holds its value; a click on the lit one changes nothing.
        new("TavroOnOffButton", "Disable Stereoizer", (850, 140, 40, 18),
            props=[("UndoPrefix", "String", "IMG Stereoizer"), key("%s.Enable Stereoizer" % MODULE),
                   ("Inverted", "Bool", "true"), ("Kept Lit When Clicked", "Bool", "true"), ("Caption", "String", "Off"),
                   ("ToolTip", "String", "Stereoizer off")]),
        new("TavroOnOffButton", "Enable Stereoizer", (894, 140, 40, 18),
            props=[("UndoPrefix", "String", "IMG Stereoizer"), key("%s.Enable Stereoizer" % MODULE),
                   ("Kept Lit When Clicked", "Bool", "true"), ("Caption", "String", "On"),
                   ("ToolTip", "String", "Stereoizer on")]),
        label("Stereoizer Delay Label", "Delay", (850, 172, 84, 15)),
        child("Stereoizer Delay", (850, 188, 84, 36),
              props=[("UndoPrefix", "String", "IMG Stereoizer Delay"), ("UndoUnits", "String", " ms"),
                     key("%s.Stereoizer Delay" % MODULE)]),
        child("StereoImager Inactive Overlay", (0, 0, PANEL_W, PANEL_H)),
    ]
    return windows


def main():
    write_layout("Stereo Imager Panel", PANEL_W, PANEL_H, layout(), "IMG")


if __name__ == "__main__":
    main()
