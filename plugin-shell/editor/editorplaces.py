"""Places the plug-in editors' layout scripts share.

Both kinds of editor (the single-module ones and the suite) give the panel
stack STACK_WIDTH beside an input/output column IO_WIDTH wide at the
editor's right edge. The panel layouts are drawn 1100 wide, so the pages'
right-hand controls are placed again inside the narrower stack, and the
input/output panel's windows are placed by name inside the column.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ui", "panels"))
from layoutwriter import child  # noqa: E402

STACK_WIDTH = 996
IO_WIDTH = 146


def io_panel(rect, bind=True, mid_side=False, labels_apart=False):
    """The "I/O Panel" at rect with its windows placed inside it; bind binds
    it to the gain and output meter parameters, for an editor whose other
    layouts do not. mid_side shows its mid/side button, with its pictures,
    for a layout that places it (io_buttons). labels_apart keeps the meter
    type labels two columns clear of the readouts beside them, for a window
    drawn at scales below 1, where a readout's repaint clears a screen column
    it shares with a label one column away."""
    shown = [("Show MidSide Button", "Bool", "true")] if mid_side else []
    if not bind:
        return child("I/O Panel", rect, props=shown, children=io_places(labels_apart))
    gain = "dsp.Gain Input.%s"
    props = [(p + " Controller", "KeyPath", gain % p) for p in (
        "Gain Input Locked", "Gain Input Locked Offset", "Gain Input Left", "Gain Input Right",
        "Gain Output Locked", "Gain Output Locked Offset", "Gain Output Left", "Gain Output Right",
        "Input Lock", "Output Lock")]
    props += [(p + " Controller", "KeyPath", "dsp.Level Meter Output.%s" % p)
              for p in ("LUFS Scale Type", "Peak/RMS Scale Type", "K-System Scale Type")]
    return child("I/O Panel", rect, props=props + shown, children=io_places(labels_apart))


# The input/output panel's places, inside the column. The level readouts
# above the meters (peak, then RMS or loudness) take the column's whole
# width: two over each meter, the meter type labels, in the small font,
# between them. A readout, in the small font too, centres its text with the
# sign drawn a little left, and draws nothing outside itself:
# IO_READOUT_WIDTH is the narrowest that holds the widest reading ("-44.4")
# whole, drawn from its left edge. Neighbouring readings keep 4 blank
# columns between them, more than any gap inside a reading, and the labels
# 4 or more. The gain readouts below the sliders keep their own width.
IO_READOUT_WIDTH = 28
IO_READOUTS_X = (0, 30, 88, 118)
IO_GAIN_READOUT_WIDTH = 31
IO_LABEL_FONT = ("Font", "UInt", 2)


def io_places(labels_apart=False):
    places = []
    # The faders stand beside their meters, as tall as the meters and below
    # the readout strip: the input pair at the column's left edge and right
    # of the input meter, the output pair left of the output meter and at
    # the column's right edge, off the scale marks between the meters.
    sliders = (("Left Input Gain", 0), ("Right Input Gain", 45), ("Left Output Gain", 86), ("Right Output Gain", 131))
    places += [child(name + " Slider", (x, 54, 14, 274)) for name, x in sliders]
    meters = (("Input IOLevelMeter", 17), ("Output IOLevelMeter", 103))
    places += [child(name, (x, 54, 25, 274)) for name, x in meters]
    for i in range(4):
        places.append(child("Signal %d Clip Region Click Area" % i, (meters[i // 2][1] - 3, 51, 31, 10)))
    # Each channel letter over its half of the meter below it.
    labels = ("in L", "in R", "out L", "out R")
    places += [child("IO panel %s text" % name, (x, 2, 7, 13)) for name, x in zip(labels, (20, 32, 106, 118))]
    middle = (IO_READOUTS_X[1] + IO_READOUT_WIDTH + IO_READOUTS_X[2]) // 2
    label = (middle - 13, 26) if labels_apart else (middle - 14, 28)
    places += [child("IO panel %s text" % name, (label[0], y, label[1], 13), props=[IO_LABEL_FONT])
               for name, y in (("Peak", 17), ("RMS", 34), ("LUFS", 34))]
    readouts = []
    for row, groups in enumerate(((0, 1), (2, 3))):
        for side, group in enumerate(groups):
            for channel in range(2):
                readouts.append(child("I/O Readout %d" % (group * 6 + channel),
                                      (IO_READOUTS_X[side * 2 + channel], row * 16, IO_READOUT_WIDTH, 16)))
    pair = IO_READOUTS_X[1] + IO_READOUT_WIDTH
    readouts += [child("I/O Readout %d" % (24 + side), (IO_READOUTS_X[side * 2], 16, pair, 16)) for side in range(2)]
    places.append(child("I/O Readout Panel", (0, 17, IO_WIDTH, 32), children=readouts))
    places.append(child("Scale Mark 0", (60, 0, 25, 0)))
    places += [child("Gain Readout %d" % i, (x, 369, IO_GAIN_READOUT_WIDTH, 0))
               for i, x in enumerate((0, 33, 82, 115))]
    return places


# The panel's zoom and lock buttons and its mid/side button belong to its
# parent; they go in the free rows between the meters' foot and the gain
# readouts (each lock under its side's pair of sliders, the zoom buttons
# under the scale marks) and, for the mid/side button, between the channel
# labels above the readout strip. Sizes are their images'.
IO_BUTTONS_Y = 340


def io_buttons(x, y):
    """The buttons' places in the panel's parent, for a panel whose top left
    corner is at (x, y) in it."""
    buttons = [
        child("Input Lock Button", (22, 0, 14, 14)),
        child("Zoom Out Button", (61, 0, 16, 14)),
        child("Zoom In Button", (77, 0, 16, 14)),
        child("Output Lock Button", (103, 0, 14, 14)),
    ]
    return [child("I/O Buttons Window", (x, y + IO_BUTTONS_Y, IO_WIDTH, 14), children=buttons),
            child("IO Mid/Side Button", (x + 67, y + 3, 22, 11))]


# The vintage EQ view is laid out 1100 wide; the stack gives it 996, and a
# press beyond it reaches nothing. Its graph is 80 narrower and everything
# right of it moves 104 left; its background and dividers, as wide as the
# stack, show their images' right part. (The equalizer panels are laid out
# to the stack's width.)
SHIFT = 104


VINTAGE_EQ_IMAGE_HEIGHT = 430


def vintage_eq_places(rise=0, height=VINTAGE_EQ_IMAGE_HEIGHT):
    """The vintage EQ view's places in a page height rows high; rise lifts
    the right-hand column, its background and dividers for a page shorter
    than the 422 rows it takes, and puts the reset beside the graph above
    it, off the column. The background and dividers fill the page, their
    images raised with the column."""
    image = [("Image Alignment", "TextHAlignment", "Right")]
    shown = min(height, VINTAGE_EQ_IMAGE_HEIGHT)
    offset = -rise - (shown // 2 - VINTAGE_EQ_IMAGE_HEIGHT // 2)
    if offset:
        image.append(("Image Vertical Offset", "Int", str(offset)))
    places = [child(name, (0, 0, STACK_WIDTH, shown), props=image) for name in ("Vintage Background Image", "Dividers")]
    places += [child(name, (20, 60, 640 - SHIFT, 300))
               for name in ("VintageEQ Spectrum", "VintageEQSpectrumGrid", "VintageEQCurve")]
    places.append(child("Spectrum Processing Mode Label", (614 - SHIFT, 66, 40, 14)))
    columns = [
        ("EQP Low Frequency Selection Group", 680, 40, 200, 46), ("Low Boost Slider", 680, 106, 200, 16),
        ("Low Cut Slider", 680, 140, 200, 16), ("EQP High Boost Frequency Selection Group", 890, 40, 200, 46),
        ("High Boost Slider", 890, 106, 200, 16), ("High Q Slider", 890, 140, 200, 16),
        ("EQP High Atten Frequency Selection Group", 890, 162, 200, 46), ("High Cut Slider", 890, 228, 200, 16),
        ("MEQ Low Frequency Selection Group", 680, 254, 200, 46), ("Low-Mid Boost Slider", 680, 320, 200, 16),
        ("MEQ High Frequency Selection Group", 890, 254, 200, 46), ("High-Mid Boost Slider", 890, 320, 200, 16),
        ("MEQ Mid Frequency Selection Group", 680, 340, 410, 46), ("Mid Cut Slider", 680, 406, 200, 16),
    ]
    places += [child(name, (x - SHIFT, y - rise, w, h)) for name, x, y, w, h in columns]
    reset = (1072 - SHIFT, 8) if not rise else (640 - SHIFT + 20 - 17, 8)
    places.append(child("Reset PushButton", reset + (17, 17)))
    return places


# The equalizer pages are 430 rows high; the band row's controls end 365
# rows down. In a shorter page the row's containers end on its last row.
EQ_HEIGHT = 430
EQ_VIEW_TOP = 291
EQ_BAND_CONTROLS = (78, 4, 838)


def eq_places(height):
    """The equalizer pages' places in a page height rows high."""
    if height >= EQ_HEIGHT:
        return []
    x, y, w = EQ_BAND_CONTROLS
    view = height - EQ_VIEW_TOP
    return [child(path, (0, 0, STACK_WIDTH, height), children=[
        child("Main View Container", (0, EQ_VIEW_TOP, STACK_WIDTH, view), children=[
            child("Band Controls Container", (x, y, w, view - y))])])
        for path in ("Main Processing Container", "Aux Processing Container")]


def page_places(layout, rise=0, height=VINTAGE_EQ_IMAGE_HEIGHT):
    """The places a page of the given layout takes in the narrower stack,
    height rows high."""
    if layout == "Vintage EQ View":
        return vintage_eq_places(rise, height)
    if layout in ("Equalizer Panel", "Post Equalizer Panel"):
        return eq_places(height)
    return []
