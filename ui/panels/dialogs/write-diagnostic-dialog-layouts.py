#!/usr/bin/env python3
"""Writes the layouts of the plug-in's three diagnostic dialogs:
Layout_BufferDialog, Layout_DelayCompensationDialog and Layout_HostSyncDialog
in Shared/resources/UI/Layout/.

Run from the repository root; the files are committed, so this runs only when
the geometry changes. The dialogs make every control in code. The buffer-size
and host-sync dialogs place their controls themselves, so their layouts give
the dialog's size and the first text line's size; the delay compensation
dialog takes all its places and sizes from its layout.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from layoutwriter import child, write_layout  # noqa: E402

BUFFER_W, BUFFER_H = 154, 200
DELAY_W, DELAY_H = 240, 140
SYNC_W, SYNC_H = 185, 260


def buffer_dialog():
    return [
        child("ListBox Label", (10, 38, 132, 12)),
        child("Buffer Size ListBox", (10, 51, 132, 92)),
        child("Start/Stop Button", (10, 147, 42, 14)),
        child("Clear Button", (55, 147, 42, 14)),
        child("Copy Button", (100, 147, 42, 14)),
        child("Close Button", (71, 172, 50, 18)),
        child("Help Button", (126, 172, 18, 18)),
    ]


def delay_dialog():
    bottom = DELAY_H - 24
    return [
        child("Delay Compensation Enable CheckBox", (13, 42, 25, 15)),
        child("System Delay Label Text", (13, 68, 100, 14)),
        child("System Delay Readout Text", (113, 68, 120, 14)),
        child("Freeze Button", (13, 90, 60, 18)),
        child("Unfreeze Button", (79, 90, 60, 18)),
        child("Close Button", (DELAY_W - 79, bottom, 50, 18)),
        child("Help Button", (DELAY_W - 25, bottom, 18, 18)),
    ]


def sync_dialog():
    # The other eleven lines take this one's size, each 2 pixels below the last.
    return [child("Tempo Text", (13, 39, 160, 14))]


if __name__ == "__main__":
    write_layout("Layout_BufferDialog", BUFFER_W, BUFFER_H, buffer_dialog())
    write_layout("Layout_DelayCompensationDialog", DELAY_W, DELAY_H, delay_dialog())
    write_layout("Layout_HostSyncDialog", SYNC_W, SYNC_H, sync_dialog())
