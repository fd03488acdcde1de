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
from xml.sax.saxutils import quoteattr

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


def attr_text(attrs):
    return " ".join("%s=%s" % (k, quoteattr(v)) for k, v in attrs)


def node(tag, name, kind=None, rect=None, hidden=False, props=()):
    attrs = [("Name", name)]
    if kind:
        attrs.append(("Type", kind))
    if rect:
        attrs += list(zip(("X", "Y", "Width", "Height"), (str(v) for v in rect)))
    if hidden:
        attrs.append(("Hidden", "true"))
    if not props:
        return ["  <%s %s/>" % (tag, attr_text(attrs))]
    lines = ["  <%s %s>" % (tag, attr_text(attrs))]
    for pname, ptype, value in props:
        lines.append("    <Property %s/>" % attr_text([("Name", pname), ("Type", ptype), ("Value", value)]))
    lines.append("  </%s>" % tag)
    return lines


def child(name, rect, **kw):
    return node("Child", name, None, rect, **kw)


def key(path):
    return ("Controller Key Path", "KeyPath", path)


def caption(text):
    return ("Caption", "String", text)


def label(name, text, rect):
    return node("NewChild", name, "Label", rect, props=[("Text", "String", text)])


def radio_buttons(prefix, parameter, choices, x, y, width, captions, dx, dy):
    lines = []
    for i, (suffix, value) in enumerate(choices):
        lines += node("NewChild", "%s %s" % (prefix, suffix), "Saffron Radio Button",
                      (x + dx * i, y + dy * i, width, 20),
                      props=[key("dsp.Dither.%s" % parameter), ("ButtonNumber", "UInt", str(value)),
                             ("ButtonText", "String", captions.get(suffix, suffix))])
    return lines


def radio_column(prefix, parameter, choices, x, y, width, captions):
    return radio_buttons(prefix, parameter, choices, x, y, width, captions, 0, 22)


def radio_row(prefix, parameter, choices, x, y, width, captions):
    return radio_buttons(prefix, parameter, choices, x, y, width, captions, width + 10, 0)


def reset_button(name, rect):
    return node("NewChild", name, "PixmapButton", rect,
                props=[("NormalImage", "Image", RESET_NORMAL), ("PressedImage", "Image", RESET_PRESSED),
                       ("ToolTip", "String", "Reset")])


def panel():
    lines = []
    lines += child("Reset PushButton", (900, 0, 36, 16), hidden=True)
    lines += child("Dither Panel Bypass Button", (900, 24, 64, 20),
                  props=[key("dsp.Dither.Bypass"), caption("Bypass"), ("ToolTip", "String", "Bypass the dither module")])
    lines += child("Dither Panel Solo Button", (900, 48, 64, 20), hidden=True)
    lines += reset_button("Dither Reset Button", (900, 72, 36, 16))
    lines += child("Dither Shape Spectrum", (52, 20, 837, 99))
    # Bit depth, dither amount, harmonic suppression and peak limiting, noise
    # shaping: one column each below the curve.
    lines += label("Bit Depth Label", "Bit Depth", (60, 126, 90, 16))
    lines += radio_column("Bit Depth Button", "Dither Resolution", BIT_DEPTHS, 60, 146, 90, {})
    lines += label("Dither Amount Label", "Dither Amount", (170, 126, 150, 16))
    lines += radio_column("Dither Amount Button", "Dither Dither Amount", DITHER_AMOUNTS, 170, 146, 150, {})
    lines += child("Harmonic Suppression Button", (170, 244, 150, 20),
                  props=[caption("Harmonic Suppression"),
                         ("ToolTip", "String", "Suppress the harmonics of low-level tones")])
    lines += child("Limit Peaks Button", (170, 268, 150, 20),
                  props=[caption("Limit Peaks"), ("ToolTip", "String", "Limit the peaks of the shaped noise")])
    lines += label("Noise Shaping Label", "Noise Shaping", (340, 126, 150, 16))
    lines += radio_column("Noise Shaping Button", "Dither Shaping Amount", SHAPING_AMOUNTS, 340, 146, 150, {})
    # The dither type: one row below the three columns.
    lines += label("Dither Type Label", "Dither Type", (60, 310, 150, 16))
    lines += radio_row("Dither Type Button", "Dithering Type", DITHER_TYPES, 60, 330, 100, DITHER_TYPE_CAPTIONS)
    # Meters on the right.
    # "BitMeter L" and "BitMeter R" are the DC offset meter's own labels; the
    # panel hides them.
    lines += child("Bit Meter", (700, 140, 120, 200))
    lines += reset_button("BitMeter Reset Button", (700, 350, 36, 16))
    lines += label("DC Offset Label", "DC Offset", (840, 126, 120, 16))
    lines += child("DC Offset Meter", (840, 140, 120, 200))
    lines += child("Filter DC Offset Button", (840, 350, 120, 20),
                  props=[key("dsp.DCOffset.Enable"), caption("Filter DC Offset")])
    lines += child("Dither Inactive Overlay", (0, 0, PANEL_W, PANEL_H))
    return lines


def main():
    folder = os.path.join("Shared", "resources", "UI", "Layout")
    os.makedirs(folder, exist_ok=True)
    out = ['<?xml version="1.0" standalone="yes" ?>',
           '<TsCanvasLayout-1 X="0" Y="0" Width="%d" Height="%d">' % (PANEL_W, PANEL_H),
           '  <Property Name="UndoPrefix" Type="String" Value="DITHER"/>']
    out += panel()
    out.append("</TsCanvasLayout-1>")
    with open(os.path.join(folder, "Dither Panel.layout"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
