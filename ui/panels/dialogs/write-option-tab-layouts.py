#!/usr/bin/env python3
"""Writes the module pages' layouts of the options dialog into Shared/resources/UI/Layout.

Run from the repository root; the files are committed, so this runs only when
a page's geometry or a caption changes. The equalizer, dynamic EQ, exciter,
dynamics and imager pages make their controls in code: their layouts place
them (<Child>). The spectrum and input/output pages make none: their layouts
make the controls (<NewChild>) and bind them to the elements' parameters
through the "dsp" key paths. Pages are 585 x 300, the dialog's page size.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from layoutwriter import child, new, key, label, write_layout  # noqa: E402

PAGE_W, PAGE_H = 585, 300
LEFT = 30            # check boxes; their labels follow the 25 x 15 box
COMBO_X = 400        # combo boxes; their labels lie to the left of the box
COMBO_W, COMBO_H = 120, 18
SLIDER_W, SLIDER_H = 240, 36
ROW = 30
TOP = 30
BOX = (25, 15)



def combo_rect(row):
    return (COMBO_X, TOP + ROW * row, COMBO_W, COMBO_H)


def slider_rect(row, x=LEFT):
    return (x, TOP + ROW * row, SLIDER_W, SLIDER_H)


def placed(name, rect):
    return child(name, rect)


SLIDER_TRACK_H = 16  # the knob's height; the readout is centred on it, right of the track


def placed_slider(name, row, x=LEFT):
    """A slider group as high as its knob, its caption (15 px) above it and
    one decimal: the caption's row starts the slider's row."""
    x, y, w, h = slider_rect(row, x)
    return child(name, (x, y + 18, w, SLIDER_TRACK_H), props=[("Label Y Offset", "Int", "-18"),
                                                              ("Num Decimal Places", "UInt", "1")])


def bound_box(name, caption, path, row):
    return new("TavroCheckBox", name, (LEFT, TOP + ROW * row) + BOX,
               props=[("Label", "String", caption), key(path)])


def bound_combo(name, caption, path, row, hidden=False):
    return new("TavroComboBox", name, combo_rect(row), hidden=hidden,
               props=[("Label Text", "String", caption), key(path)])


# ---- Pages whose controls the code makes ------------------------------------------------

def equalizer():
    return [
        placed("Frequency Resolution ComboBox", combo_rect(0)),
        child("Filter Size Text", (COMBO_X - 60, TOP + ROW * 0 + 24, 180, 14)),
        placed("Buffer Size ComboBox", combo_rect(2)),
        placed("Soft Saturation CheckBox", (LEFT, TOP) + BOX),
        placed("Show Extra Curves CheckBox", (LEFT, TOP + ROW) + BOX),
        placed("Enable EQ Spectrum CheckBox", (LEFT, TOP + 2 * ROW) + BOX),
        placed("Musical Units CheckBox", (LEFT, TOP + 3 * ROW) + BOX),
        placed_slider("Alt Solo Q Slider", 5),
    ]


def dynamic_eq():
    return [
        placed("Enable EQ Spectrum CheckBox", (LEFT, TOP) + BOX),
        placed("Musical Units CheckBox", (LEFT, TOP + ROW) + BOX),
        placed_slider("Alt Solo Q Slider", 3),
    ]


def crossover(first_row):
    """Three rows and a note: the combo boxes' captions reach left past the
    slider's readout, so the slider takes the row under them."""
    return [
        placed("Crossover Type ComboBox", combo_rect(first_row)),
        placed("Crossover Buffer Size ComboBox", combo_rect(first_row + 1)),
        placed_slider("Crossover Q Slider", first_row + 2),
        label("Crossover Note Label", "Q and buffer size apply to the digital crossover.",
              (LEFT, TOP + ROW * (first_row + 3) + 10, 400, 16)),
    ]


CROSSOVER_ROWS = 5  # crossover(0) ends above this row


def exciter():
    return crossover(0)


def dynamics():
    return [placed_slider("Look Ahead Slider", CROSSOVER_ROWS)] + crossover(0)


def imager():
    return [
        placed("Prevent Antiphase CheckBox", (LEFT, TOP + ROW * CROSSOVER_ROWS) + BOX),
        placed("Detection Method ComboBox", combo_rect(CROSSOVER_ROWS)),
    ] + crossover(0)


# ---- Pages whose controls the layout makes ----------------------------------------------

def spectrum():
    dsp = "dsp.Spectrum."
    return [
        bound_box("Fill Spectrum", "Fill Spectrum", dsp + "Spectrum Fill", 0),
        bound_box("Show Peak Hold", "Show Peak Hold", dsp + "Spectrum Show Peak Hold", 1),
        bound_combo("Spectrum Type", "Spectrum Type", dsp + "Spectrum Type", 0),
        bound_combo("Average Time", "Average Time", dsp + "Spectrum Average Window Size", 1),
        bound_combo("Window Size", "Window Size", dsp + "Spectrum Window Size", 2),
        bound_combo("Overlap", "Overlap", dsp + "Spectrum Overlap", 3),
        bound_combo("Window Type", "Window Type", dsp + "Spectrum Window Type", 4),
        bound_combo("Peak Hold Time", "Peak Hold Time [ms]", dsp + "Spectrum Peak Hold Time", 5),
    ]


def io():
    dsp = "dsp.Level Meter Input."
    return [
        bound_box("Enable Meters", "Enable Meters", dsp + "Enable", 0),
        bound_box("Enable LUFS", "Enable Loudness", dsp + "Enable LUFS", 1),
        bound_box("Show Peak Hold", "Show Peak Hold", dsp + "Show Peak Hold", 2),
        bound_box("Detect True Peaks", "Detect True Peaks", dsp + "Detect Intersample Peaks", 3),
        bound_combo("Display Type", "Display Type", dsp + "Display Type", 0),
        # One of the three scales shows at a time, after the display type.
        bound_combo("RMS/Peak Scale", "Scale", dsp + "Peak/RMS Scale Type", 1),
        bound_combo("K-System Scale", "Scale", dsp + "K-System Scale Type", 1, hidden=True),
        bound_combo("LUFS Scale", "Scale", dsp + "LUFS Scale Type", 1, hidden=True),
        bound_combo("Meter Source", "Meter Source", dsp + "Meter Source", 2),
        bound_combo("Peak Hold Time", "Peak Hold Time [ms]", dsp + "Peak Hold Time", 3),
        bound_combo("RMS Time", "RMS Time [ms]", dsp + "RMS Time", 4),
        bound_combo("Readout Type", "Readout", dsp + "Readout Type", 5),
    ]


PAGES = {
    "Layout_SpectrumOptionTab": spectrum,
    "Layout_EqualizerOptionTab": equalizer,
    "Layout_DynamicEQOptionTab": dynamic_eq,
    "Layout_ExciterOptionTab": exciter,
    "Layout_DynamicsOptionTab": dynamics,
    "Layout_ImagerOptionTab": imager,
    "Layout_IOOptionTab": io,
}

if __name__ == "__main__":
    for name, page in PAGES.items():
        write_layout(name, PAGE_W, PAGE_H, page())
