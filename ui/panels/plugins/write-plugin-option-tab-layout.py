#!/usr/bin/env python3
"""Writes the plug-in options tab's layout, Shared/resources/UI/Layout/Layout_PluginOptionTab.layout.

Run from the repository root; the file is committed, so this runs only when
the geometry or a caption changes. The tab makes its boxes, buttons and the
folder list in code; the layout places them (<Child>) and gives their
captions. The Audio Unit box stays hidden: this platform hosts no Audio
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
    list_top = 70
    list_w = TAB_W - 2 * MARGIN - 110
    list_h = TAB_H - list_top - MARGIN
    button_x = MARGIN + list_w + 10
    return [
        child("Enable VST Checkbox", (MARGIN, MARGIN, 25, 15), props=[check_label("Host plug-in libraries (.so)")]),
        child("Enable AU Checkbox", (MARGIN + 220, MARGIN, 25, 15), hidden=True,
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
