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


def tab():
    return [
        child("Enable Meters CheckBox", (LEFT, 20, 200, 16)),
        child("Enable ToolTips CheckBox", (LEFT, 46, 200, 16)),
        child("Show Panel Inactive Overlay CheckBox", (LEFT, 72, 200, 30)),
        child("Enable Low Latency CheckBox", (LEFT, 110, 200, 30)),
        child("Module Preset Manager Checkbox", (LEFT, 150, 220, 30)),
        child("Enabled Analytics CheckBox", (LEFT, 190, 200, 16)),
        child("FPS Slider", (MIDDLE, 20, 280, 40)),
        child("Opacity Slider", (MIDDLE, 70, 280, 40)),
        child("History Depth ComboBox", (MIDDLE, 130, 140, 40)),
        child("Keyboard Support ComboBox", (MIDDLE + 150, 130, 140, 40)),
        child("Host Title", (RIGHT, 12, 100, 16)),
        child("Delay Compensation Dialog Button", (RIGHT, 32, 110, 18)),
        child("Buffer Size Dialog Button", (RIGHT, 54, 110, 18)),
        child("Host Sync Viewer Dialog Button", (RIGHT, 76, 110, 18)),
        child("Check For Updates Text", (MIDDLE, 200, 110, 16)),
        child("Update Interval ComboBox", (MIDDLE + 120, 196, 110, 20)),
        child("Run Updater Button", (MIDDLE + 240, 196, 80, 20)),
    ]


if __name__ == "__main__":
    write_layout("Layout_GeneralOptionTab", TAB_W, TAB_H, tab())
