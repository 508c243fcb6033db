#!/usr/bin/env python3
"""Draws the toolkit's theme images (placeholder art with the right markers).

Frame images: sub-frames side by side, cut by 0xFFA200A2 pixels in the top row;
stretch zones marked by whole 0xFFFF00FF separator lines, read in a sub-frame's
top row and left column and never drawn. Run from this folder; the PNGs are
committed.
"""
import struct
import zlib

CUT = (0xA2, 0x00, 0xA2, 0xFF)
SEPARATOR = (0xFF, 0x00, 0xFF, 0xFF)


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def window_shadow(margin=5):
    """A soft dark band of `margin` pixels around a transparent middle."""
    size = 2 * margin + 3  # outer parts, two separators and one middle pixel
    first, second = margin, margin + 2
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            if x in (first, second) or y in (first, second):
                row.append(SEPARATOR)
                continue
            # Distance outwards from the middle pixel's square.
            dx = max(0, first - x, x - second)
            dy = max(0, first - y, y - second)
            distance = max(dx, dy)
            if distance == 0:
                row.append((0, 0, 0, 0))
            else:
                alpha = int(70 * (margin + 1 - distance) / margin)
                row.append((0, 0, 0, max(0, alpha)))
        rows.append(row)
    return size, size, rows


if __name__ == "__main__":
    w, h, rows = window_shadow()
    write_png("gui_window_shadow.png", w, h, rows)
