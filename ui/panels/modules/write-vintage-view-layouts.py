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
from xml.sax.saxutils import quoteattr

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
from pngmask import write  # noqa: E402

OUT = os.path.join("Shared", "resources", "UI", "Layout")
W, H = 980, 300
BACKGROUND = "UI/png/Vintage generic/vint_view_background.png"


class Layout:
    def __init__(self, undo_prefix):
        self.lines = ['<?xml version="1.0" standalone="yes" ?>',
                      '<TsCanvasLayout-1 X="0" Y="0" Width="%d" Height="%d">' % (W, H),
                      '  <Property Name="UndoPrefix" Type="String" Value=%s/>' % quoteattr(undo_prefix)]

    def child(self, name, rect=None):
        self.lines.append("  <Child Name=%s%s/>" % (quoteattr(name), geometry(rect)))

    def new(self, name, kind, rect, props=(), hidden=False):
        head = "  <NewChild Name=%s Type=%s%s%s" % (quoteattr(name), quoteattr(kind), geometry(rect),
                                                    ' Hidden="true"' if hidden else "")
        if not props:
            self.lines.append(head + "/>")
            return
        self.lines.append(head + ">")
        for p in props:
            self.lines.append("    " + prop(*p))
        self.lines.append("  </NewChild>")

    def raw(self, text):
        self.lines.append(text)

    def label(self, name, text, rect):
        self.new(name, "Label", rect, [("Text", "String", text)])

    def write(self, name):
        with open(os.path.join(OUT, name + ".layout"), "w") as f:
            f.write("\n".join(self.lines + ["</TsCanvasLayout-1>", ""]))


def geometry(rect):
    if rect is None:
        return ""
    return ' X="%d" Y="%d" Width="%d" Height="%d"' % rect


def prop(name, kind, value):
    return "<Property Name=%s Type=%s Value=%s/>" % (quoteattr(name), quoteattr(kind), quoteattr(str(value)))


def key(element, param):
    return ("Controller Key Path", "KeyPath", "dsp.%s.%s" % (element, param))


def background(layout):
    layout.new("Vintage Background Image", "Bitmap", (0, 0, W, H), [("Image", "Image", BACKGROUND)])


def slider(layout, name, caption, element, param, x, y, width=200):
    layout.label(name + " Label", caption, (x, y, width, 14))
    layout.new(name, "TavroSliderGroup", (x, y + 16, width, 30), [key(element, param)])


def radio(layout, name, caption, element, param, number, rect):
    layout.new(name, "Saffron Radio Button", rect,
               [("ButtonNumber", "UInt", number), ("ButtonText", "String", caption), key(element, param)])


def tape():
    t = Layout("TAPE")
    background(t)
    t.child("Reset PushButton", (900, 6, 64, 20))
    t.child("VintageTapeSpectrumView", (20, 36, 430, 244))
    t.child("VintageTapeSpectrumGrid")
    t.child("VintageTape Inactive Overlay", (0, 0, W, H))
    t.label("Title", "Vintage Tape", (20, 8, 200, 18))
    e = "Vintage Tape"
    slider(t, "InputSlider", "Input Drive", e, "Input/Drive", 480, 36)
    slider(t, "BiasSlider", "Bias", e, "Bias", 480, 96)
    t.label("Speed Label", "Tape Speed", (480, 156, 200, 14))
    radio(t, "Speed15RadioButton", "15 ips", e, "Tape Speed", 1, (480, 174, 90, 18))
    radio(t, "Speed30RadioButton", "30 ips", e, "Tape Speed", 0, (580, 174, 90, 18))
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
              (40, 70 + 26 * value, 110, 20))
    c.new("Separator 6", "Divider", (180, 50, 2, 200))
    c.label("Bit Rate Label", "Bit Rate", (210, 50, 200, 14))
    rates = ["96 kbps", "112 kbps", "128 kbps", "160 kbps", "192 kbps", "224 kbps", "256 kbps", "320 kbps"]
    for value, caption in enumerate(rates):
        column, row = divmod(value, 4)
        radio(c, "Bit Rate Button Group %d Button" % value, caption, e, "Bitrate", value,
              (210 + 130 * column, 70 + 26 * row, 120, 20))
    c.new("Separator 7", "Divider", (480, 50, 2, 200))
    c.label("Artifacts Label", "Listen", (510, 50, 200, 14))
    c.new("SoloArtifactsButton", "On Off Button", (510, 70, 150, 22),
          [("Caption", "String", "Solo Artifacts"), key(e, "Difference")])
    c.label("Artifacts Hint", "Solo the coding artifacts", (510, 96, 220, 14))
    c.write("Codec Preview View")


def limiter():
    v = Layout("VLIM")
    background(v)
    v.child("Reset PushButton", (900, 6, 64, 20))
    # The meter area: page buttons along its top, both pages below them; the
    # grid lies behind the meter area over the spectrum page.
    v.raw('  <Child Name="VintageLimiter Meter View" X="20" Y="36" Width="470" Height="244">')
    v.raw('    <Child Name="VintageLimiter Meter View selection button 1" X="0" Y="0" Width="28" Height="18"/>')
    v.raw('    <Child Name="VintageLimiter Meter View selection button 2" X="32" Y="0" Width="28" Height="18"/>')
    v.raw('    <Child Name="VintageLimiter MultiTrace" X="0" Y="24" Width="470" Height="220"/>')
    v.raw('    <Child Name="VintageLimiter Meter View Spectrum 0" X="0" Y="24" Width="470" Height="220"/>')
    v.raw("  </Child>")
    v.child("VintageLimiterSpectrumGrid", (20, 60, 470, 220))
    v.child("VintageLimiter Inactive Overlay", (0, 0, W, H))
    v.label("Title", "Vintage Limiter", (20, 8, 200, 18))
    e = "Vintage Limiter"
    v.label("Mode Label", "Mode", (520, 36, 200, 14))
    for number, (name, caption) in enumerate([("Analog Button", "Analog"), ("Tube Button", "Tube"),
                                               ("Modern Button", "Modern")]):
        radio(v, name, caption, e, "Vintage Mode", number, (520, 54 + 26 * number, 100, 20))
    v.new("True Peak Detection", "On Off Button", (520, 150, 120, 22),
          [("Caption", "String", "True Peak"), key(e, "True Peak")])
    slider(v, "Character Slider", "Character", e, "Character", 520, 210, 220)
    # Threshold on the left, the output margin on the right, the meter between.
    v.raw('  <NewChild Name="Threshold Group" Type="TavroThresholdGroup" X="780" Y="36" Width="160" Height="250">')
    v.raw("    " + prop("Label Text", "String", "Threshold / Margin"))
    v.raw('    <Child Name="Threshold Group Left Slider" X="0" Y="30" Width="62" Height="190">')
    v.raw("      " + prop(*key(e, "Threshold")))
    v.raw("    </Child>")
    v.raw('    <Child Name="Threshold Group Meter" X="62" Y="30" Width="34" Height="190"/>')
    v.raw('    <Child Name="Threshold Group Right Slider" X="96" Y="30" Width="62" Height="190">')
    v.raw("      " + prop(*key(e, "Margin")))
    v.raw("    </Child>")
    v.raw("  </NewChild>")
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
