#!/usr/bin/env python3
"""Writes the Dither panel's layout, Shared/resources/UI/Layout/"Dither Panel.layout".

Run from the repository root; the file is committed, so this runs only when
the geometry changes. Windows that the panel makes in code are placed with
<Child>; the layout makes the choice buttons (dither type, bit depth, dither
amount, noise shaping), the labels and the two reset buttons with <NewChild>.

The curve view spans the panel's grid: 837 pixels from x = 52, between the
divider lines at y = 19 and y = 119; the panel places the frequency markers
above it.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from layoutwriter import child, new, key, label, radio, write_layout  # noqa: E402

PANEL_W, PANEL_H = 980, 400
RESET_NORMAL = "UI/png/Mid Side Section/reset_button_inactive.png"
RESET_PRESSED = "UI/png/Mid Side Section/reset_button_active.png"

# (window suffix, value of the parameter) from the top down.
BIT_DEPTHS = [("24", 4), ("20", 3), ("16", 2), ("12", 1), ("8", 0)]
DITHER_AMOUNTS = [("Strong", 3), ("Medium", 2), ("Low", 1), ("Off", 0)]
SHAPING_AMOUNTS = [("Strong", 6), ("High", 5), ("Medium Plus", 4), ("Medium", 3), ("Low", 2), ("Lowest", 1),
                   ("Off", 0)]
# (window suffix, value of "Dithering Type") from left to right; the captions
# are the parameter's labels.
DITHER_TYPES = [("None", 0), ("Adaptive", 1), ("Type 1", 2), ("Type 2", 3)]
DITHER_TYPE_CAPTIONS = {"Adaptive": "Selvar+"}


def caption(text):
    return ("Caption", "String", text)


def undo(name):
    """The name of the control's undo steps: the module's short name first."""
    return ("UndoPrefix", "String", "DITH " + name)


def radio_buttons(prefix, parameter, step, choices, x, y, width, captions, dx, dy):
    buttons = []
    for i, (suffix, value) in enumerate(choices):
        button = radio("%s %s" % (prefix, suffix), (x + dx * i, y + dy * i, width, 20), value,
                       captions.get(suffix, suffix), "dsp.Dither.%s" % parameter, key_first=True)
        button.props = [undo(step)] + list(button.props)
        buttons.append(button)
    return buttons


def radio_column(prefix, parameter, step, choices, x, y, width, captions):
    return radio_buttons(prefix, parameter, step, choices, x, y, width, captions, 0, 22)


def radio_row(prefix, parameter, step, choices, x, y, width, captions):
    return radio_buttons(prefix, parameter, step, choices, x, y, width, captions, width + 10, 0)


def reset_button(name, rect):
    return new("PixmapButton", name, rect,
                props=[("NormalImage", "Image", RESET_NORMAL), ("PressedImage", "Image", RESET_PRESSED),
                       ("ToolTip", "String", "Reset")])


def panel():
    nodes = []
    nodes.append(child("Reset PushButton", (900, 0, 36, 16), hidden=True))
    nodes.append(child("Dither Panel Bypass Button", (900, 24, 64, 20),
                       props=[undo("Bypass"), key("dsp.Dither.Bypass"), caption("Bypass"),
                              ("ToolTip", "String", "Bypass the dither module")]))
    nodes.append(child("Dither Panel Solo Button", (900, 48, 64, 20), hidden=True))
    nodes.append(reset_button("Dither Reset Button", (900, 72, 36, 16)))
    nodes.append(child("Dither Shape Spectrum", (52, 20, 837, 99)))
    # Bit depth, dither amount, harmonic suppression and peak limiting, noise
    # shaping: one column each below the curve.
    nodes.append(label("Bit Depth Label", "Bit Depth", (60, 126, 90, 16)))
    nodes += radio_column("Bit Depth Button", "Dither Resolution", "Bit Depth", BIT_DEPTHS, 60, 146, 90, {})
    nodes.append(label("Dither Amount Label", "Dither Amount", (170, 126, 150, 16)))
    nodes += radio_column("Dither Amount Button", "Dither Dither Amount", "Dither Amount", DITHER_AMOUNTS, 170, 146, 150, {})
    nodes.append(child("Harmonic Suppression Button", (170, 244, 150, 20),
                       props=[undo("Harmonic Suppression"), caption("Harmonic Suppression"),
                              ("ToolTip", "String", "Suppress the harmonics of low-level tones")]))
    nodes.append(child("Limit Peaks Button", (170, 268, 150, 20),
                       props=[undo("Limit Peaks"), caption("Limit Peaks"), ("ToolTip", "String", "Limit the peaks of the shaped noise")]))
    nodes.append(label("Noise Shaping Label", "Noise Shaping", (340, 126, 150, 16)))
    nodes += radio_column("Noise Shaping Button", "Dither Shaping Amount", "Noise Shaping", SHAPING_AMOUNTS, 340, 146, 150, {})
    # The dither type: one row below the three columns.
    nodes.append(label("Dither Type Label", "Dither Type", (60, 310, 150, 16)))
    nodes += radio_row("Dither Type Button", "Dithering Type", "Dither Type", DITHER_TYPES, 60, 330, 100, DITHER_TYPE_CAPTIONS)
    # Meters on the right, under their captions at the columns' caption row,
    # each at its drawn size, its button below it.
    # "BitMeter L" and "BitMeter R" are the DC offset meter's own labels; the
    # panel hides them.
    nodes.append(label("Bit Meter Label", "Bits", (720, 126, 60, 16)))
    nodes.append(child("Bit Meter", (700, 146, 83, 219)))
    nodes.append(reset_button("BitMeter Reset Button", (700, 372, 36, 16)))
    nodes.append(label("DC Offset Label", "DC Offset", (840, 126, 120, 16)))
    nodes.append(child("DC Offset Meter", (840, 146, 35, 210)))
    nodes.append(child("Filter DC Offset Button", (840, 368, 120, 20),
                       props=[undo("Filter DC Offset"), key("dsp.DCOffset.Enable"), caption("Filter DC Offset")]))
    nodes.append(child("Dither Inactive Overlay", (0, 0, PANEL_W, PANEL_H)))
    return nodes


def main():
    write_layout("Dither Panel", PANEL_W, PANEL_H, panel(), "DITHER")


if __name__ == "__main__":
    main()
