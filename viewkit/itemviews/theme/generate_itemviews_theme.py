#!/usr/bin/env python3
"""Draws the combo box's pictures (placeholder art with the right markers):
its frame, its drop-down button and the background of its list window.

State strips hold, in order, normal, hover, pressed, disabled and checked
(the checked look is the open or focused combo). Nine-piece sub-frames keep
their corners and stretch the one-pixel row and column between 0xFFFF00FF
separator lines; sub-frames are cut by a 0xFFA200A2 pixel in the top row.
Run from this folder; the PNGs are committed.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "theme"))

from generate_control_theme import nine_patch, opaque, save, strip, TRANSPARENT  # noqa: E402
from generate_theme import SEPARATOR  # noqa: E402


def stretch_at(rows, column, row):
    """Separator lines around one column and one row of a picture, so that
    everything else keeps its pixels (the arrow sits in a kept corner)."""
    def widen(line):
        return line[:column] + [SEPARATOR, line[column], SEPARATOR] + line[column + 1:]

    widened = [widen(line) for line in rows]
    full = [SEPARATOR] * len(widened[0])
    return widened[:row] + [full, widened[row], full] + widened[row + 1:]


def button(arrow, fill, line):
    """29 x 26: a separator line at the left, a down arrow in the middle."""
    width, height = 29, 26
    rows = [[fill] * width for _ in range(height)]
    for y in range(4, height - 4):
        rows[y][0] = line
    # A triangle 9 wide and 5 high, centred.
    top, left = 11, 10
    for i in range(5):
        for x in range(left + i, left + 9 - i):
            rows[top + i][x] = arrow
    return stretch_at(rows, 2, 2)


if __name__ == "__main__":
    grey, orange = (128, 128, 128, 255), (255, 122, 35, 255)
    line = (220, 220, 220, 255)
    save(HERE, "gui_combobox_bkframe.png", strip([
        nine_patch(3, 2, opaque(255, 255, 255), opaque(204, 204, 204)),
        nine_patch(3, 2, opaque(255, 255, 255), opaque(160, 160, 160)),
        nine_patch(3, 2, opaque(255, 255, 255), opaque(255, 122, 35)),
        nine_patch(3, 2, opaque(242, 242, 242), opaque(220, 220, 220)),
        nine_patch(3, 2, opaque(255, 255, 255), opaque(255, 122, 35)),
    ]))
    save(HERE, "gui_combox_pushbutton.png", strip([
        button(grey, TRANSPARENT, line),
        button((80, 80, 80, 255), TRANSPARENT, line),
        button(orange, TRANSPARENT, line),
        button((200, 200, 200, 255), TRANSPARENT, line),
        button(orange, TRANSPARENT, line),
    ]))
    # Square corners: the list window is opaque, with no compositor to
    # blend rounded ones.
    save(HERE, "gui_combobox_listwindow_background.png",
         nine_patch(3, 0, opaque(255, 255, 255), opaque(190, 190, 190)))
