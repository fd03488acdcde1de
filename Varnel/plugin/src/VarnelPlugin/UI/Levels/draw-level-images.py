#!/usr/bin/env python3
"""Draws the levels panel's pictures into Shared/resources/UI/png: the pause,
follow-transport and reset buttons, the target arrows, the targets box and
the plate behind the buttons.

Run from the repository root; the files are committed, so this runs only when
the look changes.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "..", "..", "ui",
                                "widgets"))
from pngmask import write  # noqa: E402

GREEN = (191, 255, 128)
GROUND = (15, 23, 6)
RIM = (62, 84, 40)
CLEAR = (0, 0, 0, 0)

W, H = 24, 18  # every button face


def face(lit, glyph):
    """A button face: rim, dark or lit ground, and a glyph where glyph(x, y) holds."""
    ground = (40, 58, 22) if lit else GROUND
    ink = (255, 255, 255) if lit else GREEN
    rows = []
    for y in range(H):
        row = []
        for x in range(W):
            if (x in (0, W - 1) and y in (0, H - 1)):
                row.append(CLEAR)
            elif x in (0, W - 1) or y in (0, H - 1):
                row.append(RIM + (255,))
            elif glyph(x - W // 2, y - H // 2):
                row.append(ink + (255,))
            else:
                row.append(ground + (255,))
        rows.append(row)
    return rows


def play(x, y):
    return -4 <= x <= 4 and abs(y) <= (4 - x) // 2 + 1 and x >= -4


def pause(x, y):
    return abs(y) <= 4 and (-4 <= x <= -2 or 1 <= x <= 3)


def loop(x, y):
    r2 = x * x + y * y
    return 9 <= r2 <= 25 and not (x > 0 and -1 <= y <= 1)


def reset(x, y):
    r2 = x * x + y * y
    return (9 <= r2 <= 25 and not (x < 0 and y < 0)) or (-5 <= x <= -2 and -5 <= y <= -3)


def arrow(w, h, right):
    """A filled triangle, its tip on the left or (right) on the right."""
    rows = []
    for y in range(h):
        half = h // 2 - abs(y - h // 2)
        row = [GREEN + (200,) if half > 0 and w - 1 - x <= half * w // max(1, h // 2) else CLEAR for x in range(w)]
        rows.append(row[::-1] if right else row)
    return rows


def plate(w, h, alpha):
    return [[RIM + (255,) if y in (0, h - 1) or x in (0, w - 1) else GROUND + (alpha,) for x in range(w)]
            for y in range(h)]


def main():
    write("play_off", face(False, play))
    write("play_on", face(True, play))
    write("pause_off", face(False, pause))
    write("pause_on", face(True, pause))
    write("continuous_off", face(False, loop))
    write("continuous_on", face(True, loop))
    write("reset_off", face(False, reset))
    write("reset_on", face(True, reset))
    write("arrow_left", arrow(6, 9, False))
    write("arrow_right", arrow(6, 9, True))
    write("targetbox", plate(112, 44, 200))
    write("calcbuttons_background", plate(3 * W + 11, H + 4, 160))


if __name__ == "__main__":
    main()
