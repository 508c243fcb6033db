"""Viewkit's pictures: the window shadow; the menus' and tooltip's frames;
the buttons', edit boxes' and edit label's frames; the scroll bar, tabs,
check and radio boxes and the tray's empty icon; the title bar buttons and
the loading, progress and slider controls; the combo box's frame, button
and list window."""
import math
import os
import struct

from . import source_folder
from .frames import SEPARATOR, TRANSPARENT, clamp, nine_patch, opaque, strip, with_separators
from .looks import CLOSE_CROSS, ORANGE
from .png import save
from .shapes import coverage, line_glyphs, over, segment_distance, shade

THEME = source_folder("viewkit", "theme")
MENUS = source_folder("viewkit", "menus", "theme")
CONTROLS = source_folder("viewkit", "controls", "theme")
WINDOWS = source_folder("viewkit", "windows", "theme")
ITEMVIEWS = source_folder("viewkit", "itemviews", "theme")

GLYPH = (70, 70, 70)


# --- Windows ------------------------------------------------------------------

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
    return rows


def title_button_looks(hover, pressed, hover_glyph=GLYPH):
    """Normal, hover, pressed and disabled: (ground, glyph colour) each."""
    return [
        (TRANSPARENT, GLYPH),
        (opaque(*hover), hover_glyph),
        (opaque(*pressed), hover_glyph),
        (TRANSPARENT, (190, 190, 190)),
    ]


def title_button(segments, looks):
    """A 30 x 30 title bar button, drawn at its own size: no stretch markers."""
    return line_glyphs(30, 30, looks, segments)


# --- Menus and controls -------------------------------------------------------

def check_mark(size=16, colour=ORANGE):
    """A tick of two strokes, smoothed by the distance to them."""
    points = [(3.5, 8.5), (6.5, 11.5), (12.5, 4.5)]
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            d = min(segment_distance(x + 0.5, y + 0.5, points[0], points[1]),
                    segment_distance(x + 0.5, y + 0.5, points[1], points[2]))
            row.append(colour + (int(255 * clamp(1.6 - d)),))
        rows.append(row)
    return rows


def arrow(colour):
    """A small triangle pointing right, 4 x 7."""
    return [[colour + (255,) if x < 4 - abs(y - 3) else TRANSPARENT for x in range(4)] for y in range(7)]


def edit_frame():
    """An edit box's looks: the checked one is the focus frame, the disabled one read-only."""
    return strip([
        nine_patch(3, 2, opaque(255, 255, 255), opaque(204, 204, 204)),
        nine_patch(3, 2, opaque(255, 255, 255), opaque(160, 160, 160)),
        nine_patch(3, 2, opaque(255, 255, 255), opaque(255, 122, 35)),
        nine_patch(3, 2, opaque(242, 242, 242), opaque(220, 220, 220)),
        nine_patch(3, 2, opaque(255, 255, 255), opaque(255, 122, 35)),
    ])


def scrollbar_slider():
    """Normal, hover and pressed slider, 10 wide, with round caps; only the
    middle row stretches."""
    width = 10

    # The picture without separators: 9 rows, a bar 6 wide with round ends.
    def inside(px, py):
        if abs(px - 5) > 3:
            return False
        if py < 3:
            return (px - 5) ** 2 + (py - 3) ** 2 <= 9
        if py > 6:
            return (px - 5) ** 2 + (py - 6) ** 2 <= 9
        return 0 <= py <= 9

    picture_rows = [0, 1, 2, 3, None, 4, None, 5, 6, 7, 8]  # None: separator
    frames = []
    for color in ((190, 190, 190), (160, 160, 160), (125, 125, 125)):
        rows = []
        for source in picture_rows:
            if source is None:
                rows.append([SEPARATOR] * width)
            else:
                rows.append([shade(color, coverage(inside, x, source)) for x in range(width)])
        frames.append(rows)
    return strip(frames)


def tab_frame():
    """Normal, hover, pressed, disabled and checked tab; nine-patch with 4-pixel borders."""
    size, edge = 11, 4
    first, second = edge, size - 1 - edge
    looks = [
        ((238, 238, 238), (205, 205, 205)),  # normal: grey, thin bottom line
        ((250, 236, 222), (205, 205, 205)),  # hover
        ((255, 214, 184), ORANGE),           # pressed
        ((225, 225, 225), (210, 210, 210)),  # disabled
        ((255, 255, 255), ORANGE),           # checked: white, orange bar
    ]
    frames = []
    for i, (fill, line) in enumerate(looks):
        thick = 3 if i in (2, 4) else 1
        rows = []
        for y in range(size):
            row = []
            for x in range(size):
                if x in (first, second) or y in (first, second):
                    row.append(SEPARATOR)
                elif y >= size - thick:
                    row.append(tuple(line) + (255,))
                else:
                    row.append(tuple(fill) + (255,))
            rows.append(row)
        frames.append(rows)
    return strip(frames)


def box_frames(round_box):
    """Twelve 14 x 14 looks of a check box (or radio box): unchecked,
    checked, partially checked; each normal, hovered, an unused look and
    disabled."""
    size = 14
    c = size / 2

    def in_shape(px, py, inset):
        if round_box:
            return (px - c) ** 2 + (py - c) ** 2 <= (c - 0.5 - inset) ** 2
        return inset + 0.5 <= px <= size - 0.5 - inset and inset + 0.5 <= py <= size - 0.5 - inset

    def tick(px, py):
        # Two strokes: (3.5,7) to (6,9.5) and (6,9.5) to (10.5,4.5), 1.6 thick.
        def near(ax, ay, bx, by):
            dx, dy = bx - ax, by - ay
            t = max(0, min(1, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
            return (px - ax - t * dx) ** 2 + (py - ay - t * dy) ** 2 <= 0.8 ** 2
        return near(3.5, 7, 6, 9.5) or near(6, 9.5, 10.5, 4.5)

    def dot(px, py):
        return (px - c) ** 2 + (py - c) ** 2 <= 2.6 ** 2

    def bar(px, py):
        return 3.5 <= px <= size - 3.5 and 5.5 <= py <= size - 5.5

    frames = []
    for state in ("unchecked", "checked", "partial"):
        for look in ("normal", "hover", "unused", "disabled"):
            border = {"normal": (150, 150, 150), "hover": ORANGE, "unused": ORANGE,
                      "disabled": (200, 200, 200)}[look]
            fill = (235, 235, 235) if look == "disabled" else (255, 255, 255)
            mark_color = (200, 200, 200) if look == "disabled" else ORANGE
            if state == "checked" and not round_box:
                fill = mark_color
            rows = []
            for y in range(size):
                row = []
                for x in range(size):
                    outer = coverage(lambda px, py: in_shape(px, py, 0), x, y)
                    inner = coverage(lambda px, py: in_shape(px, py, 1), x, y)
                    pixel = shade(border, outer)
                    pixel = over(shade(fill, inner), pixel) if inner else pixel
                    if state == "checked":
                        if round_box:
                            mark = coverage(dot, x, y)
                            pixel = over(shade(mark_color, mark), pixel) if mark else pixel
                        else:
                            mark = coverage(tick, x, y)
                            pixel = over(shade((255, 255, 255), mark), pixel) if mark else pixel
                    elif state == "partial":
                        mark = coverage(bar, x, y)
                        pixel = over(shade(mark_color, mark), pixel) if mark else pixel
                    row.append(pixel)
                rows.append(row)
            frames.append(rows)
    return strip(frames)


def write_empty_ico(path, size=16):
    """One fully transparent 32-bit icon (BMP inside, with its AND mask)."""
    xor = b"\x00\x00\x00\x00" * size * size
    mask_row = ((size + 31) // 32) * 4
    and_mask = b"\xff" * mask_row * size  # every pixel transparent
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    image = header + xor + and_mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 6 + 16)
    with open(path, "wb") as out:
        out.write(directory + entry + image)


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


# --- Combo box ----------------------------------------------------------------

def combo_button(arrow_colour, fill, line):
    """29 x 26: a separator line at the left, a down arrow in the middle."""
    width, height = 29, 26
    rows = [[fill] * width for _ in range(height)]
    for y in range(4, height - 4):
        rows[y][0] = line
    # A triangle 9 wide and 5 high, centred.
    top, left = 11, 10
    for i in range(5):
        for x in range(left + i, left + 9 - i):
            rows[top + i][x] = arrow_colour
    # The arrow sits in a kept corner.
    return with_separators(rows, 2)


def draw():
    save(THEME, "gui_window_shadow.png", window_shadow())
    save(THEME, "gui_scrollbar_slider.png", scrollbar_slider())
    save(THEME, "gui_tab_frame.png", tab_frame())
    save(THEME, "gui_checkbox.png", box_frames(round_box=False))
    save(THEME, "gui_radiobox.png", box_frames(round_box=True))
    write_empty_ico(os.path.join(THEME, "gui_empty_icon_16.ico"))

    save(MENUS, "menu/gui_menu_frame_background.png",
         nine_patch(4, 3, opaque(255, 255, 255), opaque(204, 204, 204)))
    save(MENUS, "menu/gui_menu_action_hover.png",
         nine_patch(3, 2, opaque(255, 238, 226), opaque(255, 206, 172)))
    save(MENUS, "menu/gui_menu_action_disablehover.png",
         nine_patch(3, 2, opaque(242, 242, 242), opaque(226, 226, 226)))
    save(MENUS, "menu/gui_menu_action_checked.png", check_mark())
    save(MENUS, "menu/gui_menu_secondmenu_arrow_normal.png", arrow((140, 140, 140)))
    save(MENUS, "menu/gui_menu_secondmenu_arrow_hovered.png", arrow(ORANGE))
    save(MENUS, "gui_tooltip_frame.png", nine_patch(3, 2, opaque(255, 255, 255), opaque(180, 180, 180)))

    # Buttons: every state its own fill, so each look can be told apart.
    save(CONTROLS, "gui_normal_button.png", strip([
        nine_patch(4, 3, opaque(248, 248, 248), opaque(200, 200, 200)),
        nine_patch(4, 3, opaque(255, 243, 234), opaque(255, 150, 90)),
        nine_patch(4, 3, opaque(255, 220, 196), opaque(230, 100, 20)),
        nine_patch(4, 3, opaque(232, 232, 232), opaque(214, 214, 214)),
        nine_patch(4, 3, opaque(255, 190, 140), opaque(230, 100, 20)),
    ]))
    save(CONTROLS, "gui_edit_frame.png", edit_frame())
    # The edit label's background shows only hovered.
    save(CONTROLS, "gui_editlabel_background.png", strip([
        nine_patch(3, 2, TRANSPARENT, TRANSPARENT),
        nine_patch(3, 2, opaque(246, 246, 246), opaque(210, 210, 210)),
    ]))

    box = [((10.5, 10.5), (19.5, 10.5)), ((19.5, 10.5), (19.5, 19.5)), ((19.5, 19.5), (10.5, 19.5)),
           ((10.5, 19.5), (10.5, 10.5)), ((10.5, 11.5), (19.5, 11.5))]
    restore = [((10.5, 13.5), (16.5, 13.5)), ((16.5, 13.5), (16.5, 19.5)), ((16.5, 19.5), (10.5, 19.5)),
               ((10.5, 19.5), (10.5, 13.5)), ((13.5, 13.5), (13.5, 10.5)), ((13.5, 10.5), (19.5, 10.5)),
               ((19.5, 10.5), (19.5, 16.5)), ((19.5, 16.5), (16.5, 16.5))]
    dash = [((10.5, 15.5), (19.5, 15.5))]
    grey = title_button_looks((229, 229, 229), (204, 204, 204))
    save(WINDOWS, "gui_close_button.png",
         title_button(CLOSE_CROSS, title_button_looks((232, 17, 35), (241, 112, 122), (255, 255, 255))))
    save(WINDOWS, "gui_max_button.png", title_button(box, grey))
    save(WINDOWS, "gui_restore_button.png", title_button(restore, grey))
    save(WINDOWS, "gui_min_button.png", title_button(dash, grey))

    save(CONTROLS, "gui_loading_icon.png", loading_icon())
    save(CONTROLS, "gui_progressbar_background.png", nine_patch(4, 4, opaque(222, 222, 222), opaque(205, 205, 205)))
    save(CONTROLS, "gui_progressbar_selected_part_bk.png", nine_patch(3, 3, opaque(*ORANGE), opaque(240, 105, 20)))
    save(CONTROLS, "gui_slider_background.png", nine_patch(3, 3, opaque(210, 210, 210), opaque(190, 190, 190)))
    save(CONTROLS, "gui_slider_selected_part.png", nine_patch(3, 3, opaque(*ORANGE), opaque(240, 105, 20)))
    save(CONTROLS, "gui_slider_thumb.png", thumb())

    # The combo box: its checked look is the open or focused combo.
    line = (220, 220, 220, 255)
    save(ITEMVIEWS, "gui_combobox_bkframe.png", edit_frame())
    arrows = [(128, 128, 128, 255), (80, 80, 80, 255), opaque(*ORANGE), (200, 200, 200, 255), opaque(*ORANGE)]
    save(ITEMVIEWS, "gui_combox_pushbutton.png", strip([combo_button(colour, TRANSPARENT, line) for colour in arrows]))
    # Square corners: the list window is opaque, with no compositor to
    # blend rounded ones.
    save(ITEMVIEWS, "gui_combobox_listwindow_background.png",
         nine_patch(3, 0, opaque(255, 255, 255), opaque(190, 190, 190)))


if __name__ == "__main__":
    draw()
