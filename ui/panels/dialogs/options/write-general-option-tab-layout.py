#!/usr/bin/env python3
"""Writes the General options tab's layout, Shared/resources/UI/Layout/Layout_GeneralOptionTab.layout.

Run from the repository root; the file is committed, so this runs only when
the geometry changes. The tab makes every control in code with its label
and tool tip and decides what shows in which build; the layout only places
the named windows. In plug-ins the tab moves the keyboard support box to
(573, 98), below the host buttons.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from layoutwriter import child, write_layout  # noqa: E402

TAB_W, TAB_H = 690, 435
LEFT, MIDDLE, RIGHT = 20, 260, 573
# A check box's window reaches past its box; its text starts clear of it.
BOX_TEXT = [("Label X Offset", "Int", 6)]
# The slider groups' labels sit to their left, in the middle column.
SLIDER_X = 370
SLIDER_TEXT = [("Label X Offset", "Int", MIDDLE - SLIDER_X)]
# A combo box's label sits to its left: the history box leaves room for it
# right of the check boxes' texts. The keyboard box, moved to RIGHT in the
# plug-ins, is narrow enough to end inside the tab there.
COMBO_X = 370


def box(name, rect):
    return child(name, rect, props=BOX_TEXT)


def tab():
    return [
        box("Enable Meters CheckBox", (LEFT, 20, 200, 16)),
        box("Enable ToolTips CheckBox", (LEFT, 46, 200, 16)),
        box("Show Panel Inactive Overlay CheckBox", (LEFT, 72, 200, 30)),
        box("Enable Low Latency CheckBox", (LEFT, 110, 200, 30)),
        box("Module Preset Manager Checkbox", (LEFT, 150, 220, 30)),
        box("Enabled Analytics CheckBox", (LEFT, 190, 200, 16)),
        child("FPS Slider", (SLIDER_X, 20, 150, 30), props=SLIDER_TEXT),
        child("Opacity Slider", (SLIDER_X, 58, 150, 30), props=SLIDER_TEXT),
        child("History Depth ComboBox", (COMBO_X, 130, 140, 40)),
        child("Keyboard Support ComboBox", (COMBO_X, 176, 110, 40)),
        child("Host Title", (RIGHT, 12, 100, 16)),
        child("Delay Compensation Dialog Button", (RIGHT, 32, 110, 18)),
        child("Buffer Size Dialog Button", (RIGHT, 54, 110, 18)),
        child("Host Sync Viewer Dialog Button", (RIGHT, 76, 110, 18)),
        child("Check For Updates Text", (MIDDLE, 230, 110, 16)),
        child("Update Interval ComboBox", (MIDDLE + 120, 226, 110, 20)),
        child("Run Updater Button", (MIDDLE + 240, 226, 80, 20)),
    ]


if __name__ == "__main__":
    write_layout("Layout_GeneralOptionTab", TAB_W, TAB_H, tab())
