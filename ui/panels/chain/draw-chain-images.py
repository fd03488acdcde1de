#!/usr/bin/env python3
"""Draws the signal-chain lane's pictures under Shared/resources/UI/png:
FilterGraphPowerButton_On.png and _Off.png (a box's power switch), and in
"Signal Chain/" the module tiles (80 x 95, the lane's tile): the blank plates
active_blank_module.png and inactive_blank_module.png, each module's four
looks <stem>_enabled_selected.png, _enabled.png, _bypassed_selected.png and
_bypassed.png (a plate with the module's glyph), equalizer_icon_enabled.png,
and the tile buttons x_button_*, solo_button_*, power_button_* and
modulepreset_btn_*.

Run from the repository root; the files are committed, so this runs only when
the look changes.
"""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "widgets"))
from pngmask import coverage, in_plate, near_path, write  # noqa: E402

CHAIN = "Signal Chain/"
W, H = 80, 95
# The glyphs are drawn in GLYPH_BOX and scaled, keeping their proportions,
# into TILE_GLYPH_BOX: between the buttons (x up to 20) and the gain meter,
# which stands 17 pixels from the tile's right edge (x 63 to 74).
GLYPH_BOX = (30, 126, 14, 80)
TILE_GLYPH_BOX = (23, 59, 14, 80)

# Plate fill, rim and glyph ink of the four looks.
LOOKS = {
    "enabled_selected": ((58, 78, 98), (104, 166, 220), (236, 240, 244)),
    "enabled": ((44, 48, 54), (70, 76, 84), (196, 202, 208)),
    "bypassed_selected": ((50, 56, 64), (92, 110, 128), (128, 132, 136)),
    "bypassed": ((34, 35, 38), (52, 54, 58), (96, 98, 100)),
}


def curve(fn, x0, x1, steps=48):
    """Points of y = fn(t), t from 0 to 1, mapped onto x0..x1."""
    return [(x0 + (x1 - x0) * i / steps, fn(i / steps)) for i in range(steps + 1)]


def bell(t, centre, width, height, base):
    return base - height * math.exp(-((t - centre) / width) ** 2)


# Each module's glyph: paths (lists of points) drawn as lines 1.2 pixels wide.
def glyph_paths(stem):
    left, right, top, bottom = GLYPH_BOX
    mid = (top + bottom) / 2
    if stem == "equalizer_button":
        return [curve(lambda t: bell(t, 0.3, 0.12, 22, mid) + 14 * math.exp(-((t - 0.72) / 0.1) ** 2), left, right)]
    if stem == "post_equalizer_button":
        return [curve(lambda t: bell(t, 0.55, 0.15, 20, mid), left + 10, right),
                [(left, top + 6), (left, bottom - 6)], [(left + 4, top + 6), (left + 4, bottom - 6)]]
    if stem == "exciter_button":
        return [curve(lambda t: mid + 16 * math.sin(t * 7 * math.pi) * t, left, right, 96)]
    if stem == "dynamics_button":
        return [[(left + 8, bottom - 4), (left + 48, top + 28), (right - 6, top + 16)],
                [(left + 8, bottom - 4), (right - 6, top + 2)]]
    if stem == "dynamic_eq_button":
        return [curve(lambda t: bell(t, 0.5, 0.14, 24, mid + 8), left, right),
                [(left + 48, top + 2), (left + 48, top + 18)], [(left + 42, top + 12), (left + 48, top + 18), (left + 54, top + 12)]]
    if stem == "imager_button":
        circle = lambda cx: [(cx + 18 * math.cos(a * math.pi / 24), mid + 18 * math.sin(a * math.pi / 24)) for a in range(49)]
        return [circle(left + 36), circle(left + 60)]
    if stem == "maximizer_button":
        return [curve(lambda t: mid + 20 * math.sin(t * 4 * math.pi), left, left + 40, 48),
                [(left + 40, mid), (left + 44, top + 6), (right - 4, top + 6)],
                [(left + 44, bottom - 6), (right - 4, bottom - 6)]]
    if stem == "vintage_limiter_button":
        return [[(left + 6, bottom - 6), (left + 50, top + 14), (right - 6, top + 14)],
                [(left + 20, top + 4), (right - 20, top + 4)], [(left + 20, bottom - 2), (right - 20, bottom - 2)]]
    if stem == "vintage_eq_button":
        return [curve(lambda t: mid + 14 * math.tanh((t - 0.5) * 6), left, right),
                [(left + 20, top + 4), (right - 20, top + 4)], [(left + 20, bottom - 2), (right - 20, bottom - 2)]]
    if stem == "vintage_compressor_button":
        return [[(left + 8, bottom - 6), (left + 44, top + 22), (right - 6, top + 14)],
                [(left + 20, top + 4), (right - 20, top + 4)], [(left + 20, bottom - 2), (right - 20, bottom - 2)]]
    if stem == "vintage_tape_button":
        reel = lambda cx: [(cx + 13 * math.cos(a * math.pi / 18), mid + 13 * math.sin(a * math.pi / 18)) for a in range(37)]
        return [reel(left + 26), reel(right - 26), [(left + 26, mid + 13), (right - 26, mid + 13)]]
    if stem == "mod_third_party":
        return [[(left + 30, top + 8), (right - 30, top + 8), (right - 30, bottom - 26), (left + 30, bottom - 26),
                 (left + 30, top + 8)],
                [(left + 40, top + 18), (right - 40, top + 18)]]
    if stem == "equalizer_icon":
        return [curve(lambda t: bell(t, 0.5, 0.16, 22, mid + 6), left, right)]
    raise ValueError(stem)


STEMS = ["equalizer_button", "post_equalizer_button", "exciter_button", "dynamics_button", "dynamic_eq_button",
         "imager_button", "maximizer_button", "vintage_limiter_button", "vintage_eq_button",
         "vintage_compressor_button", "vintage_tape_button", "mod_third_party"]


def fit_to_tile(paths):
    left, right, top, bottom = GLYPH_BOX
    tl, tr, tt, tb = TILE_GLYPH_BOX
    scale = (tr - tl) / (right - left)
    mid, tmid = (top + bottom) / 2, (tt + tb) / 2
    return [[(tl + (x - left) * scale, tmid + (y - mid) * scale) for x, y in p] for p in paths]


def glyph_mask(stem):
    """Coverage of the glyph over the whole tile, computed only inside its box."""
    left, right, top, bottom = TILE_GLYPH_BOX
    inside = near_path_all(fit_to_tile(glyph_paths(stem)), 1.2)
    patch = coverage(right - left + 1, bottom - top + 1, lambda x, y: inside(x + left, y + top))
    rows = [[0] * W for _ in range(H)]
    for y, row in enumerate(patch):
        rows[top + y][left:right + 1] = row
    return rows


def near_path_all(paths, half):
    tests = [near_path(p, half) for p in paths]
    return lambda x, y: any(t(x, y) for t in tests)


PLATE = coverage(W, H, lambda x, y: in_plate(W, H, 5, x, y))
INNER = coverage(W, H, lambda x, y: in_plate(W, H, 5, x, y, 1.0))


def tile(look, mark):
    fill, rim, ink = LOOKS[look]
    rows = []
    for y in range(H):
        row = []
        shade = 1.0 - 0.12 * y / H  # a faint top-to-bottom shading
        for x in range(W):
            a, i, g = PLATE[y][x], INNER[y][x] / 255, (mark[y][x] / 255 if mark else 0.0)
            base = [rim[c] * (1 - i) + fill[c] * shade * i for c in range(3)]
            colour = tuple(round(base[c] * (1 - g) + ink[c] * g) for c in range(3))
            row.append(colour + (a,))
        rows.append(row)
    return rows


def sign(w, h, inside, rgb):
    return [[rgb + (a,) for a in row] for row in coverage(w, h, inside)]


def ring(cx, cy, outer, inner):
    return lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer


def power_sign(w, h):
    cx, cy = w / 2, h / 2 + 0.5
    r = min(w, h) / 2 - 1.5
    arc = ring(cx, cy, r, r - 1.5)
    gap = lambda x, y: abs(x - cx) < 2.4 and y < cy
    bar = near_path([(cx, cy - r - 0.5), (cx, cy - 1)], 0.8)
    return lambda x, y: (arc(x, y) and not gap(x, y)) or bar(x, y)


def main():
    write(CHAIN + "active_blank_module", tile("enabled_selected", None))
    write(CHAIN + "inactive_blank_module", tile("enabled", None))
    write(CHAIN + "equalizer_icon_enabled", tile("enabled", glyph_mask("equalizer_icon")))
    for stem in STEMS:
        mark = glyph_mask(stem)
        for look in LOOKS:
            write(CHAIN + stem + "_" + look, tile(look, mark))

    # The box's power switch, 14 x 14: lit green, or grey.
    power = power_sign(14, 14)
    write("FilterGraphPowerButton_On", sign(14, 14, power, (96, 214, 128)))
    write("FilterGraphPowerButton_Off", sign(14, 14, power, (110, 112, 116)))

    # Tile buttons: 11 x 11 cross, 16 x 16 solo and power signs, 16 x 14 preset list.
    cross = near_path([(2.5, 2.5), (8.5, 8.5)], 0.9)
    cross2 = near_path([(8.5, 2.5), (2.5, 8.5)], 0.9)
    x_mark = lambda x, y: cross(x, y) or cross2(x, y)
    write(CHAIN + "x_button_inactive", sign(11, 11, x_mark, (150, 154, 160)))
    write(CHAIN + "x_button_active", sign(11, 11, x_mark, (240, 240, 240)))
    solo = lambda x, y: ring(8, 8, 6.6, 5.2)(x, y) or ring(8, 8, 2.4, 0)(x, y)
    write(CHAIN + "solo_button_active", sign(16, 16, solo, (244, 196, 64)))
    write(CHAIN + "solo_button_inactive", sign(16, 16, solo, (120, 122, 126)))
    write(CHAIN + "power_button_active", sign(16, 16, power_sign(16, 16), (96, 214, 128)))
    write(CHAIN + "power_button_inactive", sign(16, 16, power_sign(16, 16), (120, 122, 126)))
    lines = [near_path([(3, y), (13, y)], 0.8) for y in (3.5, 7, 10.5)]
    preset = lambda x, y: any(l(x, y) for l in lines)
    write(CHAIN + "modulepreset_btn_on", sign(16, 14, preset, (104, 176, 232)))
    write(CHAIN + "modulepreset_btn_off", sign(16, 14, preset, (120, 122, 126)))


if __name__ == "__main__":
    main()
