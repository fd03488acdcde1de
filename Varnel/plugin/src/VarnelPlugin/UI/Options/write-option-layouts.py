#!/usr/bin/env python3
"""Writes the metering options window's layouts into the plug-in's resources.

Run from the repository root; the files are committed, so this runs only when
the geometry changes. The layouts go into Varnel/plugin/src/VarnelPlugin/
resources/UI/Layout, which the plug-in embeds over Shared/resources: the
suite has an options dialog of the same layout name. Every window here is made
by code (<Child>). The options window is 529 x 253, the tool window's
580 x 320 less the frame's margins; tabs are 585 x 300 and show their top
left 529 x 253, below the headers and above the buttons.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join("ui", "panels"))
import layoutwriter  # noqa: E402
from layoutwriter import child, write_layout  # noqa: E402

layoutwriter.LAYOUTS = os.path.join("Varnel", "plugin", "src", "VarnelPlugin", "resources", "UI", "Layout")

WINDOW_W, WINDOW_H = 529, 253
TAB_W, TAB_H = 585, 300
BRACKET_Y, BRACKET_W, BRACKET_H = 32, 252, 188
BUTTON_W, BUTTON_H = 104, 20
COMBO = (110, 18)


def option_dialog():
    return [
        # Geometry of "Tab Parent" and "Option Tab Stack" comes from the code.
        child("Tab Parent"),
        child("Option Tab Stack"),
        child("Background Box", (0, 25, WINDOW_W, 200)),
        child("Tab Divider Line", (0, 25, WINDOW_W, 1)),
        child("Reset Button", (0, 229, 60, 20)),
        child("Help Button", (66, 229, 24, 20)),
        child("Version Text", (100, 233, 300, 14)),
        child("Close Button", (WINDOW_W - 70, 229, 70, 20)),
    ]


def pair(group, suffixes, y):
    """A button group's window and its two buttons side by side."""
    nodes = [child(group, (10, y, 2 * BUTTON_W + 8, BUTTON_H))]
    for i, suffix in enumerate(suffixes):
        nodes.append(child(group + suffix, (10 + i * (BUTTON_W + 8), y, BUTTON_W, BUTTON_H)))
    return nodes


def combo(name, y):
    return child(name, (BRACKET_W - 10 - COMBO[0], y) + COMBO)


def levels_tab():
    level = pair("Levels Meter Type ButtonGroup", (" 0 Button", " 1 Button"), 14)
    level += [
        child("Levels Show Peak Hold CheckBox", (10, 44, 15, 15)),
        combo("Levels Scale Type ComboBox", 68),
        combo("Levels K-System Scale Type ComboBox", 68),
        child("Levels Peak Hold Time Button", (10, 96, 2 * BUTTON_W + 8, BUTTON_H)),
        child("Levels RMS Time Button", (10, 122, 2 * BUTTON_W + 8, BUTTON_H)),
        child("Levels Readout Type Button", (10, 148, 2 * BUTTON_W + 8, BUTTON_H)),
    ]
    # The gate captions are long: one button a row.
    gate = "LUFS Gate Type ButtonGroup"
    wide = 2 * BUTTON_W + 8
    loudness = [
        child(gate, (10, 14, wide, 2 * BUTTON_H + 4)),
        child(gate + " False Button", (10, 14, wide, BUTTON_H)),
        child(gate + " True Button", (10, 38, wide, BUTTON_H)),
        combo("Program Loudness Scale Type ComboBox", 70),
        combo("Program Loudness Target Type ComboBox", 96),
        child("Loudness Automation Output Enable CheckBox", (10, 128, 15, 15)),
    ]
    return [
        child("Peak+RMS/K-System Bracket Set", (6, BRACKET_Y, BRACKET_W, BRACKET_H), children=level),
        child("Loudness Bracket Set", (WINDOW_W - 6 - BRACKET_W, BRACKET_Y, BRACKET_W, BRACKET_H), children=loudness),
    ]


def general_tab():
    left, right = 6, WINDOW_W - 6 - BRACKET_W
    return [
        child("Graphics Bracket Set", (left, 32, BRACKET_W, 128)),
        child("Enable ToolTips CheckBox", (left + 10, 42, 15, 15)),
        child("Enable Animated Focus CheckBox", (left + 10, 60, 15, 15)),
        # The caption sits above the track, the readout to its right.
        child("FPS Slider", (left + 10, 98, BRACKET_W - 60, 14), props=[("Label Y Offset", "Int", "-16")]),
        child("Opacity Slider", (left + 10, 134, BRACKET_W - 60, 14), props=[("Label Y Offset", "Int", "-16")]),
        child("Performance Bracket Set", (left, 164, BRACKET_W, 56),
              children=[child("Levels Buffer Size Button", (10, 18, BRACKET_W - 20, BUTTON_H))]),
        child("Host Bracket Set", (right, 32, BRACKET_W, 80)),
        child("Enable Low Latency CheckBox", (right + 10, 44, 15, 15)),
        child("Buffer Size Dialog Button", (right + 10, 80, 110, BUTTON_H)),
        child("Host Sync Viewer Dialog Button", (right + 130, 80, 110, BUTTON_H)),
        child("Other Bracket Set", (right, 116, BRACKET_W, 44)),
        child("Keyboard Support Text", (right + 10, 122, 70, 14)),
        child("Keyboard Support Second Text", (right + 10, 136, 70, 14)),
        child("Keyboard Support Button", (right + 90, 128, BRACKET_W - 100, BUTTON_H)),
        child("Updates Bracket Set", (right, 164, BRACKET_W, 56)),
        child("Update Interval Text", (right + 10, 170, 120, 14)),
        child("Update Interval ComboBox", (right + 10, 190) + COMBO),
        child("Run Updater Button", (right + 130, 189, 110, BUTTON_H)),
    ]


def io_tab():
    return [
        child("Surround Bracket Set", (6, 32, 300, 90)),
        child("Input Surround Format ComboBox", (116, 52, 180, 18)),
        child("Display Surround Format ComboBox", (116, 84, 180, 18)),
    ]


def surround_tab():
    rows = [child(name, (10, 16 + 26 * i, 2 * BUTTON_W + 8, BUTTON_H))
            for i, name in enumerate(("Surround Meter Selection Button", "Vectorscope Mode Button",
                                      "Vectorscope Detection Mode Button"))]
    return [child("Surround Bracket Set", (6, 32, BRACKET_W, 100), children=rows)]


def spectrum_tab():
    boxes = [child(name, (10, 16 + 22 * i, 15, 15))
             for i, name in enumerate(("Show Hz/dB Readout CheckBox", "Show Peak Hold CheckBox",
                                       "Fill Spectrum CheckBox"))]
    steps = [child(name, (10 + 242 * (i // 3), 90 + 26 * (i % 3), 2 * BUTTON_W + 8, BUTTON_H))
             for i, name in enumerate(("Spectrum Type Button", "Spectrum Average Window Size Button",
                                       "Spectrum Peak Hold Time Button", "Window Size Button", "FFT Overlap Button",
                                       "FFT Window Type Button"))]
    return [child("Spectrum Bracket Set", (6, 32, WINDOW_W - 12, 188), children=boxes + steps)]


def spectrogram_tab():
    slider = lambda name, y: child(name, (10, y, 170, 14), props=[("Label Y Offset", "Int", "-16")])
    combo_at = lambda name, y: child(name, (BRACKET_W + 146, y) + COMBO)
    group = "Dimension Button Group"
    rows = [
        slider("Zoom slider", 30), slider("Height scale", 66), slider("3D History Slider", 102),
        child(group, (10, 130, 216, BUTTON_H)),
        child(group + " True Button", (10, 130, BUTTON_W, BUTTON_H)),
        child(group + " False Button", (10 + BUTTON_W + 8, 130, BUTTON_W, BUTTON_H)),
    ]
    rows += [combo_at(name, 14 + 26 * i) for i, name in enumerate(
        ("FFT Size ComboBox", "FFT Overlap ComboBox", "Mouse Options ComboBox", "2D Scrolling Speed ComboBox",
         "Color Scheme ComboBox", "3D Detail ComboBox"))]
    return [child("Spectrogram Bracket Set", (6, 32, WINDOW_W - 12, 188), children=rows)]


def main():
    write_layout("Layout_OptionDialog", WINDOW_W, WINDOW_H, option_dialog())
    write_layout("Layout_GeneralOptionTab", TAB_W, TAB_H, general_tab())
    write_layout("Layout_LevelsOptionTab", TAB_W, TAB_H, levels_tab())
    write_layout("Layout_IOOptionTab", TAB_W, TAB_H, io_tab())
    write_layout("Layout_SurroundOptionTab", TAB_W, TAB_H, surround_tab())
    write_layout("Layout_SpectrumOptionTab", TAB_W, TAB_H, spectrum_tab())
    write_layout("Layout_SpectrogramOptionTab", TAB_W, TAB_H, spectrogram_tab())


if __name__ == "__main__":
    main()
