#!/usr/bin/env python3
"""Writes the layouts of the vintage tape, codec preview and vintage limiter
views, Shared/resources/UI/Layout/"Vintage Tape View.layout",
"Codec Preview View.layout" and "Vintage Limiter View.layout", and their
shared background picture Shared/resources/UI/png/Vintage generic/
vint_view_background.png.

Windows the views make in code appear as <Child> (geometry only); the
controls are <NewChild> entries bound by key path to their element's
parameters ("dsp.<element>.<parameter>").

Run from the repository root; the files are committed, so this runs only when
a layout changes.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngmask import write  # noqa: E402
from layoutwriter import (child, new, label, threshold_slider, write_layout,  # noqa: E402
                         key as key_path, radio as radio_button)

W, H = 980, 300
BACKGROUND = "UI/png/Vintage generic/vint_view_background.png"


class Layout:
    """One view's layout, built a window at a time."""

    def __init__(self, undo_prefix):
        self.undo_prefix, self.nodes = undo_prefix, []

    def add(self, node):
        self.nodes.append(node)

    def child(self, name, rect=None):
        self.add(child(name, rect))

    def new(self, name, kind, rect, props=(), hidden=False):
        self.add(new(kind, name, rect, props=props, hidden=hidden))

    def label(self, name, text, rect):
        self.add(label(name, text, rect))

    def write(self, name):
        write_layout(name, W, H, self.nodes, self.undo_prefix)


def key(element, param):
    return key_path("dsp.%s.%s" % (element, param))


def background(layout):
    layout.new("Vintage Background Image", "Bitmap", (0, 0, W, H), [("Image", "Image", BACKGROUND)])


def undo(layout, step, units=None):
    """The properties naming a control's undo steps: the view's prefix and
    the step's name, and the value's units."""
    props = [("UndoPrefix", "String", "%s %s" % (layout.undo_prefix, step))]
    return props + [("UndoUnits", "String", units)] if units else props


def slider(layout, name, caption, element, param, x, y, width=200):
    layout.label(name + " Label", caption, (x, y, width, 14))
    layout.new(name, "TavroSliderGroup", (x, y + 16, width, 30), undo(layout, caption) + [key(element, param)])


def radio(layout, name, caption, element, param, number, rect, step):
    button = radio_button(name, rect, number, caption, "dsp.%s.%s" % (element, param))
    button.props[:0] = undo(layout, step)
    layout.add(button)


def tape():
    t = Layout("TAPE")
    background(t)
    t.child("Reset PushButton", (900, 6, 64, 20))
    t.child("VintageTapeSpectrumView", (20, 36, 430, 244))
    t.add(child("VintageTapeSpectrumGrid", props=[("Color", "Color", "#9A9590")]))
    t.add(child("VintageTapeCurve", props=[("Color", "Color", "#FFBF52"), ("Curve Thickness", "Float", "2")]))
    t.child("VintageTape Inactive Overlay", (0, 0, W, H))
    t.label("Title", "Vintage Tape", (20, 8, 200, 18))
    e = "Vintage Tape"
    slider(t, "InputSlider", "Input Drive", e, "Input/Drive", 480, 36)
    slider(t, "BiasSlider", "Bias", e, "Bias", 480, 96)
    t.label("Speed Label", "Tape Speed", (480, 156, 200, 14))
    radio(t, "Speed15RadioButton", "15 ips", e, "Tape Speed", 1, (480, 174, 90, 18), "Tape Speed")
    radio(t, "Speed30RadioButton", "30 ips", e, "Tape Speed", 0, (580, 174, 90, 18), "Tape Speed")
    slider(t, "HarmonicsSlider", "Harmonics", e, "Even Harmonics", 720, 36)
    slider(t, "LowEmphasisSlider", "Low Emphasis", e, "Head Bump", 720, 96)
    slider(t, "HighEmphasisSlider", "High Emphasis", e, "High Frequency Emphasis", 720, 156)
    t.write("Vintage Tape View")


def codec():
    c = Layout("CODEC PRE")
    background(c)
    c.child("Reset PushButton", (900, 6, 64, 20))
    c.child("CodecPreview Inactive Overlay", (0, 0, W, H))
    c.label("Title", "Codec Preview", (20, 8, 200, 18))
    e = "Codec Preview"
    c.label("Codec Format Label", "Format", (40, 50, 120, 14))
    # The names a bound button group gives its buttons: "<group> <value> Button".
    for value, caption in enumerate(["AAC", "MP3"]):
        radio(c, "Codec Format Button Group %d Button" % value, caption, e, "Codec Format", value,
              (40, 70 + 26 * value, 110, 20), "Format")
    c.new("Separator 6", "Divider", (180, 50, 2, 200))
    c.label("Bit Rate Label", "Bit Rate", (210, 50, 200, 14))
    rates = ["96 kbps", "112 kbps", "128 kbps", "160 kbps", "192 kbps", "224 kbps", "256 kbps", "320 kbps"]
    for value, caption in enumerate(rates):
        column, row = divmod(value, 4)
        radio(c, "Bit Rate Button Group %d Button" % value, caption, e, "Bitrate", value,
              (210 + 130 * column, 70 + 26 * row, 120, 20), "Bit Rate")
    c.new("Separator 7", "Divider", (480, 50, 2, 200))
    c.label("Artifacts Label", "Listen", (510, 50, 200, 14))
    c.new("SoloArtifactsButton", "On Off Button", (510, 70, 150, 22),
          undo(c, "Solo Artifacts") + [("Caption", "String", "Solo Artifacts"), key(e, "Difference")])
    c.label("Artifacts Hint", "Solo the coding artifacts", (510, 96, 220, 14))
    c.write("Codec Preview View")


def limiter():
    v = Layout("VLIM")
    background(v)
    v.child("Reset PushButton", (900, 6, 64, 20))
    # The meter area: page buttons along its top, both pages below them; the
    # grid lies behind the meter area over the spectrum page.
    meter = "VintageLimiter Meter View"
    v.add(child(meter, (20, 36, 470, 244), children=[
        child(meter + " selection button 1", (0, 0, 28, 18)),
        child(meter + " selection button 2", (32, 0, 28, 18)),
        child("VintageLimiter MultiTrace", (0, 24, 470, 220)),
        child(meter + " Spectrum 0", (0, 24, 470, 220)),
    ]))
    v.child("VintageLimiterSpectrumGrid", (20, 60, 470, 220))
    v.child("VintageLimiter Inactive Overlay", (0, 0, W, H))
    v.label("Title", "Vintage Limiter", (20, 8, 200, 18))
    e = "Vintage Limiter"
    v.label("Mode Label", "Mode", (520, 36, 200, 14))
    for number, (name, caption) in enumerate([("Analog Button", "Analog"), ("Tube Button", "Tube"),
                                               ("Modern Button", "Modern")]):
        radio(v, name, caption, e, "Vintage Mode", number, (520, 54 + 26 * number, 100, 20), "Mode")
    v.new("True Peak Detection", "On Off Button", (520, 150, 120, 22),
          undo(v, "True Peak") + [("Caption", "String", "True Peak"), key(e, "True Peak")])
    slider(v, "Character Slider", "Character", e, "Character", 520, 210, 220)
    # Threshold on the left, the output margin on the right, the meter between.
    v.add(new("TavroThresholdGroup", "Threshold Group", (780, 36, 160, 250),
              props=[("Label Text", "String", "Threshold / Margin")], children=[
                  threshold_slider("Threshold Group Left Slider", (0, 30, 62, 190),
                                   undo(v, "Threshold", " dB") + [key(e, "Threshold")], True),
                  child("Threshold Group Meter", (62, 30, 34, 190)),
                  threshold_slider("Threshold Group Right Slider", (96, 30, 62, 190),
                                   undo(v, "Margin", " dB") + [key(e, "Margin")], False),
              ]))
    v.write("Vintage Limiter View")


def background_picture():
    # A dark walnut plate: a soft vertical shade, a lighter rim and an inset
    # line 8 pixels in.
    rows = []
    for y in range(H):
        t = y / (H - 1)
        base = (int(58 - 14 * t), int(42 - 10 * t), int(30 - 8 * t))
        row = []
        for x in range(W):
            if x in (0, W - 1) or y in (0, H - 1):
                c = (120, 92, 64)
            elif (x in (8, W - 9) and 8 <= y <= H - 9) or (y in (8, H - 9) and 8 <= x <= W - 9):
                c = (88, 66, 46)
            else:
                c = base
            row.append(c + (255,))
        rows.append(row)
    write(os.path.join("Vintage generic", "vint_view_background"), rows)


tape()
codec()
limiter()
background_picture()
