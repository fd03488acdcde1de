#!/usr/bin/env python3
"""Writes the plug-in options tab's layout, Shared/resources/UI/Layout/Layout_PluginOptionTab.layout.

Run from the repository root; the file is committed, so this runs only when
the geometry or a caption changes. The tab makes its boxes, buttons and the
folder list in code; the layout places them (<Child>) and gives their
captions. The tab's head says what this platform hosts (LV2) and where it
is looked for. The Audio Unit box stays hidden: this platform hosts no Audio
Units, but the tab keeps its preference.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from layoutwriter import child, label, write_layout  # noqa: E402

TAB_W, TAB_H = 480, 320
MARGIN = 16
BUTTON_H = 20


def caption(text):
    return ("Caption Text", "String", text)


def check_label(text):
    return ("Label", "String", text)


def tool_tip(text):
    return ("ToolTip", "String", text)


def tab():
    formats_h = 58
    box_y = MARGIN + formats_h - 4
    list_top = box_y + 48
    list_w = TAB_W - 2 * MARGIN - 110
    list_h = TAB_H - list_top - MARGIN
    button_x = MARGIN + list_w + 10
    return [
        # What this platform hosts, and where the scan looks for it (the
        # folders are the plug-in manager's, filled in by the tab).
        label("LV2 Label", "LV2 plug-ins are hosted. Their bundles are looked for in:",
              (MARGIN, MARGIN - 4, TAB_W - 2 * MARGIN, 16)),
        child("LV2 Folders Text", (MARGIN + 12, MARGIN + 14, TAB_W - 2 * MARGIN - 12, 30)),
        child("Enable VST Checkbox", (MARGIN, box_y, 25, 15),
              props=[check_label("Also host plug-in libraries (.so) of this suite's own entry")]),
        child("Enable AU Checkbox", (MARGIN + 220, box_y, 25, 15), hidden=True,
              props=[check_label("Host Audio Unit plug-ins")]),
        label("VST Folders Label", "Plug-in library folders", (MARGIN, list_top - 20, list_w, 16)),
        child("VST Folder List", (MARGIN, list_top, list_w, list_h)),
        child("Add VST Folder Button", (button_x, list_top, 100, BUTTON_H),
              props=[caption("Add Folder..."), tool_tip("Add a folder to search for plug-in libraries")]),
        child("Remove VST Button", (button_x, list_top + BUTTON_H + 6, 100, BUTTON_H),
              props=[caption("Remove"), tool_tip("Remove the selected folder")]),
        child("Rescan Plugin Button", (button_x, TAB_H - MARGIN - BUTTON_H, 100, BUTTON_H),
              props=[caption("Rescan"), tool_tip("Search the folders for plug-ins again")]),
    ]


if __name__ == "__main__":
    write_layout("Layout_PluginOptionTab", TAB_W, TAB_H, tab())
