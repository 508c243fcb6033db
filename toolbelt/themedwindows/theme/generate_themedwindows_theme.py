#!/usr/bin/env python3
"""Draws the pictures of the themed windows (placeholder art with the right
markers): the themed title bar's close button, a strip of four 30 x 30 looks
(normal, hover, pressed, disabled) drawn at their own size, and the tip
window's OK and Cancel frames, nine-piece strips of five looks (normal,
hover, pressed, disabled, checked). Uses the toolkit's drawing helpers. Run
from this folder; the PNGs are committed.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "viewkit", "theme"))

from generate_control_theme import TRANSPARENT, nine_patch, opaque, save, strip  # noqa: E402
from generate_window_theme import glyph_button  # noqa: E402

OUT = os.path.join(HERE, "toolbelt")


def frame_strip(looks):
    """Rounded nine-piece looks of one button, side by side."""
    return strip([nine_patch(4, 3, opaque(*fill), opaque(*border)) for fill, border in looks])


if __name__ == "__main__":
    cross = [((10.5, 10.5), (19.5, 19.5)), ((19.5, 10.5), (10.5, 19.5))]
    save(OUT, "tipwnd_close_button.png", glyph_button(cross, [
        (TRANSPARENT, (170, 170, 170)),
        (opaque(70, 70, 70), (255, 122, 35)),
        (opaque(90, 90, 90), (255, 150, 90)),
        (TRANSPARENT, (100, 100, 100)),
    ]))
    # Normal, hover, pressed, disabled, checked: (fill, border) each.
    save(OUT, "ok_button_frame.png", frame_strip([
        ((255, 122, 35), (240, 105, 20)), ((255, 145, 70), (250, 125, 45)), ((225, 95, 15), (205, 85, 10)),
        ((120, 120, 120), (110, 110, 110)), ((225, 95, 15), (205, 85, 10)),
    ]))
    save(OUT, "cancel_button_frame.png", frame_strip([
        ((51, 51, 51), (120, 120, 120)), ((66, 66, 66), (160, 160, 160)), ((40, 40, 40), (140, 140, 140)),
        ((51, 51, 51), (80, 80, 80)), ((40, 40, 40), (140, 140, 140)),
    ]))
