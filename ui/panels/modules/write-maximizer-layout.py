#!/usr/bin/env python3
"""Writes the maximizer panel's layout, Shared/resources/UI/Layout/"Maximizer Panel.layout".

Run from the repository root; the file is committed, so this runs only when
the panel's geometry changes. Windows that the panel makes in code are placed
with <Child>; the layout makes the rest with <NewChild>, each control bound by
key path to its parameter of the set's element "Maximizer".
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from layoutwriter import child, new, label, radio, threshold_slider, write_layout, key as key_path  # noqa: E402

PANEL_W, PANEL_H = 900, 330
METER = (60, 126, 480, 196)      # the meter view; its pages fill it above the selection buttons
# The panel base draws divider lines at y 19 and 119 and at x 52: the mode
# row sits between the first two, the meters and sliders below the second.
GROUP = "Maximizer Threshold Group"


def key(parameter):
    return key_path("dsp.Maximizer." + parameter)


def undo(step):
    """The property naming a control's undo steps."""
    return ("UndoPrefix", "String", "MAX " + step)


DB = ("UndoUnits", "String", " dB")


def meter_view():
    w, h = METER[2], METER[3]
    page = (0, 0, w, h - 24)
    return child("Limiter panel meter view", METER, children=[
        child("Limiter Gain Reduction MultiTrace", page),
        child("Limiter panel meter view Spectrum 0", page),
        child("Limiter panel meter view selection button 1", (0, h - 20, 24, 18)),
        child("Limiter panel meter view selection button 2", (28, h - 20, 24, 18)),
    ])


def mode_buttons():
    # The four ZAV modes are "Mode" values 2 to 5; the sub-mode choices of III and IV sit below their buttons.
    nodes = [label("Mode Label", "Mode", (60, 26, 120, 14))]
    for i, caption in enumerate(("ZAV", "ZAV II", "ZAV III", "ZAV IV")):
        button = radio("ZAV %d Button" % (i + 1), (60 + 100 * i, 46, 90, 18), i + 2, caption, "dsp.Maximizer.Mode")
        button.props.insert(0, undo("Mode"))
        nodes.append(button)
    nodes.append(new("TavroComboBox", "ZAV 3 Mode", (260, 74, 90, 18),
                     props=[undo("ZAV III Character"), key("Max Character")]))
    nodes.append(new("TavroComboBox", "ZAV 4 Style", (360, 74, 90, 18),
                     props=[undo("ZAV IV Style"), key("Spectral Shaping Style")]))
    return nodes


def threshold_group():
    return new("TavroThresholdGroup", GROUP, (780, 126, 110, 196), props=[("Label Text", "String", "Threshold  Ceiling")],
               children=[
                   threshold_slider(GROUP + " Left Slider", (0, 0, 44, 172), [undo("Threshold"), DB, key("Threshold")],
                                    True),
                   child(GROUP + " Meter", (44, 0, 22, 172)),
                   threshold_slider(GROUP + " Right Slider", (66, 0, 44, 172), [undo("Ceiling"), DB, key("Margin")],
                                    False),
                   child(GROUP + " Text Label", (0, 176, 110, 16)),
               ])


def slider(name, parameter, rect, units=""):
    """A slider group under a caption of its own, 2 rows above it."""
    x, y, w, h = rect
    props = [undo(name)] + ([("UndoUnits", "String", units), ("Units", "String", units)] if units else [])
    return [label(name + " Caption", name, (x, y - 2, w, 14)),
            new("TavroSliderGroup", name, (x, y + 14, w, h - 14), props=props + [key(parameter)])]


def controls():
    return [
        new("On Off Button", "True Peak Detection", (560, 46, 180, 18),
            props=[undo("True Peak Limiting"), ("Caption", "String", "True Peak Limiting"),
                   key("Prevent Intersample Clipping")]),
    ] + slider("Character", "Character", (556, 126, 188, 38)) + slider(
        "Stereo Link", "Stereo Link", (556, 172, 188, 38), "%") + slider(
        "Transient Emphasis", "Transient Shaping", (556, 218, 188, 38), "%") + [
        new("On Off Button", "Transient Emphasis Off Button", (556, 262, 40, 18),
            props=[undo("Transient Emphasis Off"), ("Caption", "String", "Off")]),
        new("On Off Button", "Transient Emphasis On Button", (600, 262, 40, 18),
            props=[undo("Transient Emphasis On"), ("Caption", "String", "On")]),
    ]


def layout():
    nodes = [
        child("Reset PushButton", (816, 6, 64, 20)),
        child("Solo OnOffButton", (746, 6, 64, 20), hidden=True),
        meter_view(),
    ] + mode_buttons() + [threshold_group()] + controls() + [
        child("Limiter Inactive Overlay", (0, 0, PANEL_W, PANEL_H)),
    ]
    return nodes


def main():
    write_layout("Maximizer Panel", PANEL_W, PANEL_H, layout(), "MAX")


if __name__ == "__main__":
    main()
