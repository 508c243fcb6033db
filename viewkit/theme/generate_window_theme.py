#!/usr/bin/env python3
"""Draws the title bar buttons of titled windows and the pictures of the
loading, progress and slider controls (placeholder art with the right
markers) into the folders that own them.

Title bar buttons are strips of four 30 x 30 looks (normal, hover, pressed,
disabled) drawn at their own size, so they need no stretch markers. Bars
and grooves are nine-piece pictures; the slider thumb is a strip of looks.
Run from this folder; the PNGs are committed.
"""
import math
import os

from generate_control_theme import TRANSPARENT, clamp, nine_patch, opaque, save, strip
from generate_view_theme import over

HERE = os.path.dirname(os.path.abspath(__file__))
WINDOWS = os.path.join(HERE, "..", "windows", "theme")
CONTROLS = os.path.join(HERE, "..", "controls", "theme")

ORANGE = (255, 122, 35)
GLYPH = (70, 70, 70)


def segment_distance(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def glyph_button(segments, looks, size=30):
    """One sub-frame per look (background, glyph colour); the glyph is made
    of line segments one pixel and a bit wide."""
    frames = []
    for background, colour in looks:
        rows = []
        for y in range(size):
            row = []
            for x in range(size):
                d = min(segment_distance(x + 0.5, y + 0.5, a, b) for a, b in segments)
                ink = clamp(1.2 - d)
                row.append(over(colour + (int(255 * ink),), background))
            rows.append(row)
        frames.append(rows)
    return strip(frames)


def title_button_looks(hover, pressed, hover_glyph=GLYPH):
    return [
        (TRANSPARENT, GLYPH),
        (opaque(*hover), hover_glyph),
        (opaque(*pressed), hover_glyph),
        (TRANSPARENT, (190, 190, 190)),
    ]


def loading_icon(size=64, dots=12):
    """A ring of dots fading round the circle, in grey, so a tint colours it."""
    centre = size / 2
    ring = size / 2 - 7
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            pixel = TRANSPARENT
            for i in range(dots):
                angle = 2 * math.pi * i / dots
                cx = centre + ring * math.sin(angle)
                cy = centre - ring * math.cos(angle)
                radius = 2.5 + 3.0 * i / dots
                cover = clamp(radius + 0.5 - math.hypot(x + 0.5 - cx, y + 0.5 - cy))
                if cover:
                    alpha = 0.25 + 0.75 * i / (dots - 1)
                    pixel = over((90, 90, 90, int(255 * alpha * cover)), pixel)
            row.append(pixel)
        rows.append(row)
    return rows


def thumb(size=14):
    """Normal, hover, pressed and disabled: a white disc in a coloured ring."""
    looks = [((255, 255, 255), ORANGE), ((255, 243, 234), ORANGE), ((255, 214, 184), (230, 100, 20)),
             ((235, 235, 235), (190, 190, 190))]
    c = size / 2
    frames = []
    for fill, border in looks:
        rows = []
        for y in range(size):
            row = []
            for x in range(size):
                d = math.hypot(x + 0.5 - c, y + 0.5 - c)
                outer = clamp(c - 0.5 - d + 0.5)
                inner = clamp(c - 2.5 - d + 0.5)
                pixel = over(fill + (int(255 * inner),), border + (int(255 * outer),))
                row.append(pixel)
            rows.append(row)
        frames.append(rows)
    return strip(frames)


if __name__ == "__main__":
    cross = [((10.5, 10.5), (19.5, 19.5)), ((19.5, 10.5), (10.5, 19.5))]
    box = [((10.5, 10.5), (19.5, 10.5)), ((19.5, 10.5), (19.5, 19.5)), ((19.5, 19.5), (10.5, 19.5)),
           ((10.5, 19.5), (10.5, 10.5)), ((10.5, 11.5), (19.5, 11.5))]
    restore = [((10.5, 13.5), (16.5, 13.5)), ((16.5, 13.5), (16.5, 19.5)), ((16.5, 19.5), (10.5, 19.5)),
               ((10.5, 19.5), (10.5, 13.5)), ((13.5, 13.5), (13.5, 10.5)), ((13.5, 10.5), (19.5, 10.5)),
               ((19.5, 10.5), (19.5, 16.5)), ((19.5, 16.5), (16.5, 16.5))]
    dash = [((10.5, 15.5), (19.5, 15.5))]
    grey = title_button_looks((229, 229, 229), (204, 204, 204))
    save(WINDOWS, "gui_close_button.png",
         glyph_button(cross, title_button_looks((232, 17, 35), (241, 112, 122), (255, 255, 255))))
    save(WINDOWS, "gui_max_button.png", glyph_button(box, grey))
    save(WINDOWS, "gui_restore_button.png", glyph_button(restore, grey))
    save(WINDOWS, "gui_min_button.png", glyph_button(dash, grey))

    save(CONTROLS, "gui_loading_icon.png", loading_icon())
    save(CONTROLS, "gui_progressbar_background.png", nine_patch(4, 4, opaque(222, 222, 222), opaque(205, 205, 205)))
    save(CONTROLS, "gui_progressbar_selected_part_bk.png", nine_patch(3, 3, opaque(*ORANGE), opaque(240, 105, 20)))
    save(CONTROLS, "gui_slider_background.png", nine_patch(3, 3, opaque(210, 210, 210), opaque(190, 190, 190)))
    save(CONTROLS, "gui_slider_selected_part.png", nine_patch(3, 3, opaque(*ORANGE), opaque(240, 105, 20)))
    save(CONTROLS, "gui_slider_thumb.png", thumb())
