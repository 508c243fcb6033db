#!/usr/bin/env python3
"""Writes the pictures of the rich-text tests and benchmark, and a .qrc that
lists them under the prefix /test:

  makepictures.py OUTDIR

GIFs are written with the theme art's literal LZW codes, so a file's size
follows from its pixels; frames may be smaller than the logical screen, so a
tiny file can decode to large frames. Python's standard library only, and
scripts/ on PYTHONPATH for the theme art's coding."""
import math
import os
import struct
import sys
import zlib

from themeart.gif import lzw_literals, sub_blocks
from themeart.png import chunk as png_chunk

PALETTE = [
    (255, 255, 255), (220, 40, 40), (40, 170, 60), (40, 90, 220),
    (250, 200, 30), (0, 0, 0), (160, 60, 200), (255, 140, 0),
]


def gif(screen, frames, loop=True):
    """frames: list of (delay_ms, (x, y, w, h), indices)."""
    width, height = screen
    palette = bytearray()
    for i in range(256):
        palette.extend(PALETTE[i % len(PALETTE)] if i < len(PALETTE) else (i, i, i))
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0xF7, 0, 0)
    out += palette
    if loop:
        out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for delay_ms, (x, y, w, h), indices in frames:
        out += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, 0x04, delay_ms // 10, 0, 0)
        out += struct.pack("<BHHHHB", 0x2C, x, y, w, h, 0)
        out.append(8)
        out += sub_blocks(lzw_literals(indices))
    out += b"\x3B"
    return bytes(out)


def full(w, h, pixel):
    return (0, 0, w, h), [pixel(x, y) for y in range(h) for x in range(w)]


def noise(w, h, seed):
    state = seed
    values = []
    for _ in range(w * h):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        values.append((state >> 16) & 0xFF)
    return (0, 0, w, h), values


def face(frame):
    """A round face whose dot walks around it: frame 0..3."""
    def pixel(x, y):
        d = math.hypot(x - 11.5, y - 11.5)
        angle = frame * math.pi / 2
        dot = math.hypot(x - (11.5 + 6 * math.cos(angle)), y - (11.5 + 6 * math.sin(angle)))
        if dot < 3:
            return 1 + frame % 3
        if d < 11:
            return 4
        return 0
    return full(24, 24, pixel)


def png_rgb(width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))
    return (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + png_chunk(b"IDAT", zlib.compress(bytes(rows), 6))
            + png_chunk(b"IEND", b""))


def apng(colors, size=16, delay_ms=100):
    """An animated PNG of flat frames, the first also the default image."""
    def rows(color):
        line = b"\x00" + bytes(color) * size
        return zlib.compress(line * size)
    out = b"\x89PNG\r\n\x1a\n"
    out += png_chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
    out += png_chunk(b"acTL", struct.pack(">II", len(colors), 0))
    sequence = 0
    for i, color in enumerate(colors):
        out += png_chunk(b"fcTL", struct.pack(">IIIIIHHBB", sequence, size, size, 0, 0, delay_ms, 1000, 0, 0))
        sequence += 1
        if i == 0:
            out += png_chunk(b"IDAT", rows(color))
        else:
            out += png_chunk(b"fdAT", struct.pack(">I", sequence) + rows(color))
            sequence += 1
    out += png_chunk(b"IEND", b"")
    return out


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    pictures = {
        # Three 16x16 frames of 50 ms in red, green, blue.
        "anim50.gif": gif((16, 16), [(50, *full(16, 16, lambda x, y, c=c: c)) for c in (1, 2, 3)]),
        # Frames of 200 ms and 300 ms.
        "anim200.gif": gif((16, 16), [(200, *full(16, 16, lambda x, y: 1)), (300, *full(16, 16, lambda x, y: 2))]),
        # A walking-dot face in four frames of 100 ms (the screenshot's emotion).
        "face.gif": gif((24, 24), [(100, *face(f)) for f in range(4)]),
        # About 400 KiB on disk, 1.4 MB decoded: cached.
        "file400k.gif": gif((300, 300), [(100, *noise(300, 300, s)) for s in range(4)]),
        # About 600 KiB on disk: played from the file.
        "file600k.gif": gif((300, 300), [(100, *noise(300, 300, s)) for s in range(6)]),
        # A few hundred bytes that decode to two 1024x1024 frames (8 MiB).
        "tinyhuge.gif": gif((1024, 1024), [(100, (0, 0, 1, 1), [1]), (100, (0, 0, 1, 1), [2])]),
        # No loop count: a player must start it over by itself.
        "noloop.gif": gif((16, 16), [(100, *full(16, 16, lambda x, y, c=c: c)) for c in (1, 2)], loop=False),
        "broken.gif": b"GIF89a\x10\x00\x10\x00garbage that is no picture",
        "anim.apng": apng([(220, 40, 40), (40, 90, 220)]),
        "still.png": png_rgb(16, 16, lambda x, y: (40, 170, 60)),
        # A wide photo-like still picture for the zoom icon.
        "wide600x400.png": png_rgb(600, 400, lambda x, y: (x * 255 // 600, y * 255 // 400, 160)),
    }
    # Six different pictures of 1 MiB decoded each (512x512 screen, one
    # 1x1 frame): five of them overflow a 4 MiB cache.
    for i in range(6):
        pictures["mib%d.gif" % i] = gif((512, 512), [(100, (0, 0, 1, 1), [1 + i % 7])])
    for name, data in pictures.items():
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(data)
    with open(os.path.join(outdir, "pictures.qrc"), "w") as f:
        f.write('<RCC>\n  <qresource prefix="/test">\n')
        for name in sorted(pictures):
            f.write("    <file>%s</file>\n" % name)
        f.write("  </qresource>\n</RCC>\n")


if __name__ == "__main__":
    main()
