#!/usr/bin/env python3
"""Writes the maximizer panel's layout, Shared/resources/UI/Layout/"Maximizer Panel.layout".

Run from the repository root; the file is committed, so this runs only when
the panel's geometry changes. Windows that the panel makes in code are placed
with <Child>; the layout makes the rest with <NewChild>, each control bound by
key path to its parameter of the set's element "Maximizer".
"""
import os
from xml.sax.saxutils import quoteattr

PANEL_W, PANEL_H = 900, 330
METER = (16, 34, 520, 270)       # the meter view; its pages fill it above the selection buttons
GROUP = "Maximizer Threshold Group"


class Node:
    def __init__(self, tag, name, kind=None, rect=None, hidden=False, props=(), children=()):
        self.tag, self.name, self.kind, self.rect, self.hidden = tag, name, kind, rect, hidden
        self.props, self.children = list(props), list(children)

    def write(self, out, depth):
        pad = "  " * depth
        attrs = [("Name", self.name)]
        if self.kind:
            attrs.append(("Type", self.kind))
        if self.rect:
            attrs += list(zip(("X", "Y", "Width", "Height"), (str(v) for v in self.rect)))
        if self.hidden:
            attrs.append(("Hidden", "true"))
        text = " ".join("%s=%s" % (k, quoteattr(v)) for k, v in attrs)
        if not self.props and not self.children:
            out.append("%s<%s %s/>" % (pad, self.tag, text))
            return
        out.append("%s<%s %s>" % (pad, self.tag, text))
        for name, kind, value in self.props:
            out.append("%s  <Property Name=%s Type=%s Value=%s/>" % (pad, quoteattr(name), quoteattr(kind),
                                                                      quoteattr(value)))
        for child in self.children:
            child.write(out, depth + 1)
        out.append("%s</%s>" % (pad, self.tag))


def child(name, rect=None, **kw):
    return Node("Child", name, None, rect, **kw)


def new(kind, name, rect, **kw):
    return Node("NewChild", name, kind, rect, **kw)


def key(parameter):
    return ("Controller Key Path", "KeyPath", "dsp.Maximizer." + parameter)


def text(value):
    return ("Text", "String", value)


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
    # The four ZAV modes are "Mode" values 2 to 5; their sub-mode choices sit beside III and IV.
    nodes = [new("Label", "Mode Label", (556, 34, 120, 14), props=[text("Mode")])]
    for i, caption in enumerate(("ZAV", "ZAV II", "ZAV III", "ZAV IV")):
        y = 52 + 24 * i
        nodes.append(new("Saffron Radio Button", "ZAV %d Button" % (i + 1), (556, y, 80, 18), props=[
            ("ButtonNumber", "UInt", str(i + 2)), ("ButtonText", "String", caption), key("Mode")]))
    nodes.append(new("TavroComboBox", "ZAV 3 Mode", (644, 100, 100, 18), props=[key("Max Character")]))
    nodes.append(new("TavroComboBox", "ZAV 4 Style", (644, 124, 100, 18), props=[key("Spectral Shaping Style")]))
    return nodes


def threshold_group():
    return new("TavroThresholdGroup", GROUP, (770, 34, 110, 270), props=[("Label Text", "String", "Threshold  Ceiling")],
               children=[
                   child(GROUP + " Left Slider", (0, 0, 44, 246), props=[key("Threshold")]),
                   child(GROUP + " Meter", (44, 0, 22, 246)),
                   child(GROUP + " Right Slider", (66, 0, 44, 246), props=[key("Margin")]),
                   child(GROUP + " Text Label", (0, 250, 110, 16)),
               ])


def controls():
    return [
        new("On Off Button", "True Peak Detection", (556, 160, 188, 18),
            props=[("Caption", "String", "True Peak Limiting"), key("Prevent Intersample Clipping")]),
        new("TavroSliderGroup", "Character", (556, 186, 188, 30), props=[key("Character")]),
        new("TavroSliderGroup", "Stereo Link", (556, 222, 188, 30), props=[key("Stereo Link")]),
        new("TavroSliderGroup", "Transient Emphasis", (556, 258, 120, 30), props=[key("Transient Shaping")]),
        new("On Off Button", "Transient Emphasis Off Button", (680, 264, 30, 18), props=[("Caption", "String", "Off")]),
        new("On Off Button", "Transient Emphasis On Button", (714, 264, 30, 18), props=[("Caption", "String", "On")]),
    ]


def layout():
    nodes = [
        child("Reset PushButton", (816, 6, 64, 20)),
        child("Solo OnOffButton", (746, 6, 64, 20), hidden=True),
        meter_view(),
    ] + mode_buttons() + [threshold_group()] + controls() + [
        child("Limiter Inactive Overlay", (0, 0, PANEL_W, PANEL_H)),
    ]
    out = ['<?xml version="1.0" standalone="yes" ?>',
           '<TsCanvasLayout-1 X="0" Y="0" Width="%d" Height="%d">' % (PANEL_W, PANEL_H),
           '  <Property Name="UndoPrefix" Type="String" Value="MAX"/>']
    for n in nodes:
        n.write(out, 1)
    out.append("</TsCanvasLayout-1>")
    return "\n".join(out) + "\n"


def main():
    path = os.path.join("Shared", "resources", "UI", "Layout", "Maximizer Panel.layout")
    with open(path, "w") as f:
        f.write(layout())


if __name__ == "__main__":
    main()
