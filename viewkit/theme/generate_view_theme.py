#!/usr/bin/env python3
"""Draws the pictures of the scroll bar, the tabs, the check and radio boxes
and the tray's empty icon (placeholder art with the right markers).

State strips put one sub-frame per look side by side, cut by 0xFFA200A2
pixels in the top row; stretchable pictures mark their stretch zones with
whole 0xFFFF00FF separator lines. Run from this folder; the files are
committed.
"""
import struct

from generate_theme import CUT, SEPARATOR, write_png

TRANSPARENT = (0, 0, 0, 0)
ORANGE = (255, 122, 35)


def strip(frames):
    """Joins sub-frames (equal heights, rows of pixels) with a cut column between them."""
    height = len(frames[0])
    rows = []
    for y in range(height):
        row = []
        for i, frame in enumerate(frames):
            if i:
                row.append(CUT if y == 0 else TRANSPARENT)
            row.extend(frame[y])
        rows.append(row)
    return len(rows[0]), height, rows


def coverage(inside, x, y, samples=4):
    """The share of pixel (x, y) for which inside(px, py) holds."""
    hits = 0
    for sy in range(samples):
        for sx in range(samples):
            if inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples):
                hits += 1
    return hits / (samples * samples)


def over(top, bottom):
    """Source-over of two straight-alpha colours."""
    ta, ba = top[3] / 255, bottom[3] / 255
    a = ta + ba * (1 - ta)
    if a == 0:
        return TRANSPARENT
    mix = [(top[i] * ta + bottom[i] * ba * (1 - ta)) / a for i in range(3)]
    return tuple(int(round(c)) for c in mix) + (int(round(a * 255)),)


def shade(color, alpha):
    return tuple(color[:3]) + (int(round(255 * alpha)),)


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
    """Twelve 14 x 14 looks: unchecked, checked, partially checked; each
    normal, hovered, an unused look and disabled."""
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


if __name__ == "__main__":
    write_png("gui_scrollbar_slider.png", *scrollbar_slider())
    write_png("gui_tab_frame.png", *tab_frame())
    write_png("gui_checkbox.png", *box_frames(round_box=False))
    write_png("gui_radiobox.png", *box_frames(round_box=True))
    write_empty_ico("gui_empty_icon_16.ico")
