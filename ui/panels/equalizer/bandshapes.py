"""The equalizer band shape view's texts and geometry, which the script that
draws its pictures (draw-band-shape-images.py) and the one that writes the
equalizer layouts (write-equalizer-layouts.py) share.

The view shows a group button per shape group in a row, the group's label
under it, and under the current group its bracket and that group's shape
buttons, whose pictures are the shapes' names. Only the current group's
bracket and shape buttons show, so the groups' rows may share the space.
"""

# 5 x 7 capitals ("I" and the space narrower), about as tall as the capitals
# of the page's 10 and 11 px captions; "." clear, "#" set.
FONT = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": ["###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".###.", "#...#", "#....", ".###.", "....#", "#...#", ".###."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    " ": ["...", "...", "...", "...", "...", "...", "..."],
}
GLYPH_H = 7
TEXT_H = GLYPH_H + 2


def text(word):
    """The word's coverage rows (0 or 255) with a one-pixel clear margin all
    round and a clear column between glyphs."""
    glyphs = [FONT[c] for c in word]
    rows = [[0] * text_width(word) for _ in range(TEXT_H)]
    x = 1
    for g in glyphs:
        for gy, row in enumerate(g):
            for gx, ch in enumerate(row):
                if ch == "#":
                    rows[1 + gy][x + gx] = 255
        x += len(g[0]) + 1
    return rows


def text_width(word):
    return sum(len(FONT[c][0]) for c in word) + len(word) - 1 + 2


VARIANT_TEXTS = {
    "peak": "PEAK", "analog": "ANALOG", "resonant": "RESONANT", "flat": "FLAT", "brickwall": "BRICKWALL",
    "vintage": "VINTAGE", "baxandall": "BAXANDALL", "propq": "PROP Q", "bandshelf": "BANDSHELF",
}
GROUP_LABELS = {"highpass": "HP", "lowshelf": "LS", "bell": "BELL", "highshelf": "HS", "lowpass": "LP"}

# In the view's order: the group's name, its label and bracket pictures, and
# its shapes, each with the variant text its button shows.
SHAPE_GROUPS = (
    ("Highpass", "highpass", "med_left",
     (("Flat High-Pass", "flat"), ("High-Pass", "resonant"), ("Brickwall High-Pass", "brickwall"))),
    ("Low Shelf", "lowshelf", "long_left",
     (("Low Shelf", "analog"), ("Vintage Low Shelf", "vintage"), ("Baxandall Bass", "baxandall"),
      ("Resonant Low Shelf", "resonant"))),
    ("Bell", "bell", "center",
     (("Bell", "peak"), ("Proportional Q Bell", "propq"), ("Bandshelf", "bandshelf"))),
    ("High Shelf", "highshelf", "long_right",
     (("High Shelf", "analog"), ("Vintage High Shelf", "vintage"), ("Baxandall Treble", "baxandall"),
      ("Resonant High Shelf", "resonant"))),
    ("Lowpass", "lowpass", "med_right",
     (("Flat Low-Pass", "flat"), ("Low-Pass", "resonant"), ("Brickwall Low-Pass", "brickwall"))),
)

VIEW_W, VIEW_H = 200, 46
GROUP_STEP, GROUP_W, GROUP_H, GROUP_Y = 36, 30, 16, 2
GROUP_X0 = (VIEW_W - (GROUP_STEP * (len(SHAPE_GROUPS) - 1) + GROUP_W)) // 2
LABEL_Y = GROUP_Y + GROUP_H + 1
BRACKET_Y, BRACKET_H = LABEL_Y + TEXT_H + 1, 5
SHAPE_Y, SHAPE_GAP = BRACKET_Y + BRACKET_H + 1, 3
EDGE = 2  # the rows keep this far from the view's sides
assert SHAPE_Y + TEXT_H <= VIEW_H


def group_x(g):
    return GROUP_X0 + g * GROUP_STEP


def group_centre(g):
    return group_x(g) + GROUP_W // 2


def shape_row(g):
    """The group's shape buttons as (name, x, width), centred under the group
    button as far as the view's sides allow."""
    shapes = SHAPE_GROUPS[g][3]
    widths = [text_width(VARIANT_TEXTS[v]) for _, v in shapes]
    row = sum(widths) + SHAPE_GAP * (len(shapes) - 1)
    assert row <= VIEW_W - 2 * EDGE, SHAPE_GROUPS[g][0]
    x = min(max(group_centre(g) - row // 2, EDGE), VIEW_W - EDGE - row)
    out = []
    for (name, _), w in zip(shapes, widths):
        out.append((name, x, w))
        x += w + SHAPE_GAP
    return out


def bracket(g):
    """(x, width, tick): the bracket spans the group's shape row, its ends
    down at the first and last shape buttons, its tick up at the group
    button's centre."""
    row = shape_row(g)
    x = row[0][1]
    width = row[-1][1] + row[-1][2] - x
    return x, width, group_centre(g) - x
