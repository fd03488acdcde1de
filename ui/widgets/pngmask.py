"""The PNG writer and pixel helpers the widget image scripts share.

Images are rows of pixels: RGBA tuples for write(), alpha values (0-255) for
write_alpha(). Paths are relative to the repository root, where the scripts run.
"""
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
