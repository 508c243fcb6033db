#!/usr/bin/env python3
"""Draws the companion windows' pictures (placeholder art): the OK and
Cancel button frames (nine-piece strips of five looks: normal, hover,
pressed, disabled, checked), the net test's bar and its fill and the
preview's default picture (the program's icon is the update gate's). Uses
the toolkit's drawing helpers.
Run from this folder; the PNGs are committed.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "viewkit", "theme"))

from generate_control_theme import clamp, nine_patch, opaque, rounded_distance, save, strip  # noqa: E402


def frame_strip(looks):
    return strip([nine_patch(4, 3, opaque(*fill), opaque(*border)) for fill, border in looks])


def preview_background(width=750, height=420):
    """A dark blue field with a soft light in the middle and a camera glyph."""
    rows = []
    cx, cy = width / 2.0, height / 2.0
    for y in range(height):
        row = []
        for x in range(width):
            glow = clamp(1.0 - math.hypot((x - cx) / width, (y - cy) / height) * 1.6)
            base = (int(10 + 22 * glow), int(30 + 30 * glow), int(46 + 40 * glow), 255)
            # The camera: a rounded body and a round lens.
            body = rounded_distance(x + 0.5 - (cx - 44), y + 0.5 - (cy - 26), 70, 52, 8) <= 0
            lens = (x - (cx - 9)) ** 2 + (y - cy) ** 2 <= 14 ** 2
            # The viewfinder: a wedge on the right of the body.
            wedge = cx + 26 <= x <= cx + 46 and abs(y - cy) <= 16 - (x - (cx + 26)) * 0.45
            if lens:
                base = (40, 60, 80, 255)
            elif body or wedge:
                base = (120, 140, 160, 255)
            row.append(base)
        rows.append(row)
    return rows


if __name__ == "__main__":
    # OK: orange; Cancel: white with a grey border.
    save(HERE, "button_frame0.png", frame_strip([
        ((255, 122, 35), (240, 105, 20)), ((255, 145, 70), (250, 125, 45)), ((225, 95, 15), (205, 85, 10)),
        ((190, 190, 190), (170, 170, 170)), ((225, 95, 15), (205, 85, 10)),
    ]))
    save(HERE, "button_frame1.png", frame_strip([
        ((255, 255, 255), (200, 200, 200)), ((255, 244, 236), (255, 150, 90)), ((245, 232, 222), (230, 120, 60)),
        ((240, 240, 240), (220, 220, 220)), ((245, 232, 222), (230, 120, 60)),
    ]))
    save(HERE, "nettest_progressbar_back.png", nine_patch(5, 5, opaque(80, 80, 80), opaque(70, 70, 70)))
    save(HERE, "nettest_progressbar_fore.png", nine_patch(5, 5, opaque(255, 141, 77), opaque(245, 120, 50)))
    save(HERE, "preview_default_bk.png", preview_background())
