#!/usr/bin/env python3
"""Draws the theme images of the menus, tooltip and controls (placeholder art
with the right markers) into the folders that own them.

Every frame image here is a strip of nine-piece sub-frames: each sub-frame a
rounded box whose corners keep their pixels and whose one-pixel middle row
and column stretch, between whole 0xFFFF00FF separator lines; sub-frames are
cut by a 0xFFA200A2 pixel in the top row. State strips hold, in order,
normal, hover, pressed, disabled and checked. Run from this folder; the PNGs
are committed.
"""
import math
import os

from generate_theme import CUT, SEPARATOR, write_png

TRANSPARENT = (0, 0, 0, 0)
HERE = os.path.dirname(os.path.abspath(__file__))
MENUS = os.path.join(HERE, "..", "menus", "theme")
CONTROLS = os.path.join(HERE, "..", "controls", "theme")


def clamp(value):
    return max(0.0, min(1.0, value))


def rounded_distance(px, py, width, height, radius):
    """Signed distance from a point to a rounded box at the origin (negative inside)."""
    qx = abs(px - width / 2) - (width / 2 - radius)
    qy = abs(py - height / 2) - (height / 2 - radius)
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - radius


def rounded_box(size, radius, fill, border):
    """A size x size box: a one-pixel border around the fill, edges smoothed."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            cx, cy = x + 0.5, y + 0.5
            outer = clamp(0.5 - rounded_distance(cx, cy, size, size, radius))
            inner = clamp(0.5 - rounded_distance(cx - 1, cy - 1, size - 2, size - 2, max(radius - 1, 0)))
            colour = [border[i] + (fill[i] - border[i]) * inner for i in range(4)]
            row.append(tuple(int(round(colour[i])) for i in range(3)) + (int(round(colour[3] * outer)),))
        rows.append(row)
    return rows


def with_separators(rows, corner):
    """Separator lines around the middle row and column (index `corner`)."""
    def widen(line, marker):
        return line[:corner] + [marker] + [line[corner]] + [marker] + line[corner + 1:]

    widened = [widen(row, SEPARATOR) for row in rows]
    line = [SEPARATOR] * len(widened[0])
    return widened[:corner] + [line] + [widened[corner]] + [line] + widened[corner + 1:]


def nine_patch(corner, radius, fill, border):
    return with_separators(rounded_box(2 * corner + 1, radius, fill, border), corner)


def strip(frames):
    """Sub-frames of one height side by side, each cut from the next."""
    rows = []
    for y in range(len(frames[0])):
        row = []
        for i, frame in enumerate(frames):
            if i:
                row.append(CUT if y == 0 else TRANSPARENT)
            row.extend(frame[y])
        rows.append(row)
    return rows


def save(folder, name, rows):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    write_png(path, len(rows[0]), len(rows), rows)


def check_mark(size=16, colour=(255, 122, 35)):
    """A tick of two strokes, smoothed by the distance to them."""
    points = [(3.5, 8.5), (6.5, 11.5), (12.5, 4.5)]

    def distance(px, py, a, b):
        ax, ay = a
        bx, by = b
        t = ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)
        t = max(0.0, min(1.0, t))
        return math.hypot(px - (ax + t * (bx - ax)), py - (ay + t * (by - ay)))

    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            d = min(distance(x + 0.5, y + 0.5, points[0], points[1]),
                    distance(x + 0.5, y + 0.5, points[1], points[2]))
            row.append(colour + (int(255 * clamp(1.6 - d)),))
        rows.append(row)
    return rows


def arrow(colour):
    """A small triangle pointing right, 4 x 7."""
    return [[colour + (255,) if x < 4 - abs(y - 3) else TRANSPARENT for x in range(4)] for y in range(7)]


def opaque(r, g, b):
    return (r, g, b, 255)


if __name__ == "__main__":
    save(MENUS, "menu/gui_menu_frame_background.png",
         nine_patch(4, 3, opaque(255, 255, 255), opaque(204, 204, 204)))
    save(MENUS, "menu/gui_menu_action_hover.png",
         nine_patch(3, 2, opaque(255, 238, 226), opaque(255, 206, 172)))
    save(MENUS, "menu/gui_menu_action_disablehover.png",
         nine_patch(3, 2, opaque(242, 242, 242), opaque(226, 226, 226)))
    save(MENUS, "menu/gui_menu_action_checked.png", check_mark())
    save(MENUS, "menu/gui_menu_secondmenu_arrow_normal.png", arrow((140, 140, 140)))
    save(MENUS, "menu/gui_menu_secondmenu_arrow_hovered.png", arrow((255, 122, 35)))
    save(MENUS, "gui_tooltip_frame.png", nine_patch(3, 2, opaque(255, 255, 255), opaque(180, 180, 180)))

    # Buttons: every state its own fill, so each look can be told apart.
    save(CONTROLS, "gui_normal_button.png", strip([
        nine_patch(4, 3, opaque(248, 248, 248), opaque(200, 200, 200)),
        nine_patch(4, 3, opaque(255, 243, 234), opaque(255, 150, 90)),
        nine_patch(4, 3, opaque(255, 220, 196), opaque(230, 100, 20)),
        nine_patch(4, 3, opaque(232, 232, 232), opaque(214, 214, 214)),
        nine_patch(4, 3, opaque(255, 190, 140), opaque(230, 100, 20)),
    ]))
    # Edit boxes: the checked look is the focus frame, the disabled one read-only.
    save(CONTROLS, "gui_edit_frame.png", strip([
        nine_patch(3, 2, opaque(255, 255, 255), opaque(204, 204, 204)),
        nine_patch(3, 2, opaque(255, 255, 255), opaque(160, 160, 160)),
        nine_patch(3, 2, opaque(255, 255, 255), opaque(255, 122, 35)),
        nine_patch(3, 2, opaque(242, 242, 242), opaque(220, 220, 220)),
        nine_patch(3, 2, opaque(255, 255, 255), opaque(255, 122, 35)),
    ]))
    # The edit label's background shows only hovered.
    save(CONTROLS, "gui_editlabel_background.png", strip([
        nine_patch(3, 2, TRANSPARENT, TRANSPARENT),
        nine_patch(3, 2, opaque(246, 246, 246), opaque(210, 210, 210)),
    ]))
