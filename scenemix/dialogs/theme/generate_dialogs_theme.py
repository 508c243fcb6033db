#!/usr/bin/env python3
"""Draws the scene dialogs' pictures (placeholder art): the layer list's
frame, the layer manager's four button frames (nine-piece strips of five
looks: normal, hover, pressed, disabled, checked; the buttons write their
text over them) and the row check box (the toolkit's twelve looks). Uses
the toolkit's drawing helpers.
Run from this folder; the PNGs are committed.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "viewkit", "theme"))

from generate_control_theme import nine_patch, opaque, save, strip  # noqa: E402
from generate_theme import write_png  # noqa: E402
from generate_view_theme import box_frames  # noqa: E402


def button_strip():
    looks = [((70, 70, 70), (90, 90, 90)), ((84, 84, 84), (255, 122, 35)), ((60, 60, 60), (230, 100, 20)),
             ((58, 58, 58), (64, 64, 64)), ((60, 60, 60), (230, 100, 20))]
    return strip([nine_patch(4, 3, opaque(*fill), opaque(*border)) for fill, border in looks])


if __name__ == "__main__":
    save(HERE, "layer_bk.png", nine_patch(3, 2, opaque(38, 38, 38), opaque(70, 70, 70)))
    for name in ("edit", "delete", "up", "down"):
        save(HERE, name + ".png", button_strip())
    write_png(os.path.join(HERE, "check_select.png"), *box_frames(round_box=False))
