"""The PNG writer and pixel helpers the widget image scripts share.

Images are rows of pixels: RGBA tuples for write(), alpha values (0-255) for
write_alpha(). Paths are relative to the repository root, where the scripts run.
"""
import math
import os
import struct
import zlib

OUT = os.path.join("Shared", "resources", "UI", "png")
WHITE = (255, 255, 255)


def png_bytes(pixels):
    """An 8-bit RGBA PNG of rows of RGBA tuples, unfiltered, compressed at level 9."""
    h = len(pixels)
    w = len(pixels[0])
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    return png + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def write(name, pixels, folder=OUT):
    """Writes folder/name.png (name may hold a subfolder), making folders as needed."""
    path = os.path.join(folder, name + ".png")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png_bytes(pixels))


def write_alpha(name, alphas, rgb=WHITE, folder=OUT):
    """Writes a mask: every pixel the colour rgb with its alpha from alphas."""
    write(name, [[rgb + (a,) for a in row] for row in alphas], folder)


def grid(w, h, colour):
    return [[colour] * w for _ in range(h)]


def mask(w, h, inside):
    """Alpha 255 where inside(x, y) holds, else 0."""
    return [[255 if inside(x, y) else 0 for x in range(w)] for y in range(h)]


def coverage(w, h, inside):
    """Alpha of each pixel: the share of 4 x 4 samples for which inside(x, y) holds."""
    rows = []
    for py in range(h):
        row = []
        for px in range(w):
            n = sum(1 for sy in range(4) for sx in range(4) if inside(px + (sx + 0.5) / 4, py + (sy + 0.5) / 4))
            row.append(round(255 * n / 16))
        rows.append(row)
    return rows


def transpose(pixels):
    return [list(col) for col in zip(*pixels)]


def flip_rows(pixels):
    return pixels[::-1]


def flip_columns(pixels):
    return [row[::-1] for row in pixels]


def near_segment(x, y, a, b, half):
    """Whether (x, y) lies within half of the segment from a to b."""
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length))
    px, py = ax + t * dx - x, ay + t * dy - y
    return px * px + py * py <= half * half


def near_path(points, half):
    """inside(x, y) for a line of the given half width through points."""
    return lambda x, y: any(near_segment(x, y, a, b, half) for a, b in zip(points, points[1:]))


def rounded(w, h, r):
    """inside(x, y) for a w x h rectangle with corners rounded to radius r."""
    def inside(x, y):
        cx = min(max(x, r), w - r)
        cy = min(max(y, r), h - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def in_plate(w, h, radius, x, y, inset=0.0):
    """Whether (x, y) lies on a w x h plate with corners of the radius, inset on every side."""
    left, top, right, bottom = inset, inset, w - inset, h - inset
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return left <= x <= right and top <= y <= bottom and math.hypot(x - cx, y - cy) <= radius


def plate_button(w, h, radius, colours, glyph):
    """A rounded plate with a one-pixel rim and a glyph (inside(x, y)) on it;
    colours are the plate's fill, its rim and the glyph's ink."""
    fill, rim, ink = colours
    plate = coverage(w, h, lambda x, y: in_plate(w, h, radius, x, y))
    inner = coverage(w, h, lambda x, y: in_plate(w, h, radius, x, y, 1.0))
    mark = coverage(w, h, glyph)
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            a, i, g = plate[y][x], inner[y][x] / 255, mark[y][x] / 255
            base = tuple(round(rim[c] * (1 - i) + fill[c] * i) for c in range(3))
            colour = tuple(round(base[c] * (1 - g) + ink[c] * g) for c in range(3))
            row.append(colour + (a,))
        rows.append(row)
    return rows
