"""The chat's pictures: the 63 animated emotions and their table, the four
built-in gift pictures, and the chat window's tab, send area and send button
frames.

Emotions are 24 x 24 GIFs of two frames (300 ms each, looping): a round
face whose colour, eyes and mouth differ from one emotion to the next, so
that each can be told apart; the second frame moves the mouth.
"""
import colorsys
import math
import os
import struct

from .. import source_folder
from ..frames import TRANSPARENT, frame_strip, nine_patch, opaque, strip, with_separators
from ..gif import lzw_literals, sub_blocks
from ..looks import OK_BUTTON_LOOKS
from ..png import save

OUT = source_folder("hostshell", "chat", "theme")

# The emotions' tags in table order; their files are emoji_1 to emoji_56,
# then emoji_58 to emoji_64 (57 is not used).
TAGS = [
    "[wx]", "[pz]", "[se]", "[fd]", "[dy]", "[ll]", "[hx]", "[bz]", "[shui]", "[dk]", "[gg]", "[fn]", "[tp]",
    "[cy]", "[jy]", "[ng]", "[kuk]", "[lh]", "[tuu]", "[tx]", "[ka]", "[baiy]", "[am]", "[jie]", "[kun]", "[jk]",
    "[lhlh]", "[hanx]", "[db]", "[fendou]", "[zhm]", "[yiw]", "[xu]", "[yun]", "[zhem]", "[shuai]", "[qiaod]",
    "[zj]", "[zhuak]", "[ch]", "[kb]", "[gz]", "[qd]", "[huaix]", "[zhh]", "[yhh]", "[hq]", "[bs]", "[wq]",
    "[yx]", "[qq]", "[xia]", "[kel]", "[qiang]", "[ruo]", "[ws]", "[bq]", "[gy]", "[aini]", "[cj]", "[qt]",
    "[bu]", "[cd]",
]


def emotion_numbers():
    return list(range(1, 57)) + list(range(58, 65))


# --- GIF ----------------------------------------------------------------------

def write_gif(path, size, palette, frames, delay_cs):
    """frames: lists of palette indices, row by row; index 0 is transparent."""
    colours = palette + [(0, 0, 0)] * (256 - len(palette))
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", size, size, 0xF7, 0, 0)
    for colour in colours:
        out += bytes(colour)
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for frame in frames:
        # Disposal 2 (back to the background), transparent index 0.
        out += b"\x21\xF9\x04" + struct.pack("<BHBB", 0x09, delay_cs, 0, 0)
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, size, size, 0)
        out += b"\x08" + sub_blocks(lzw_literals(frame))
    out += b"\x3B"
    with open(path, "wb") as handle:
        handle.write(out)


# --- Emotions -----------------------------------------------------------------

def face_colour(n):
    hue = (n * 0.61803398875) % 1.0
    r, g, b = colorsys.hsv_to_rgb(hue, 0.55, 1.0)
    return (int(r * 255), int(g * 255), int(b * 255))


def emotion_frames(n, size=24):
    """Two frames of emotion number n as palette indices (0 transparent,
    1 face, 2 outline, 3 features, 4 cheeks)."""
    c = (size - 1) / 2.0
    eye_kind = n % 4      # dots, lines, rings, crosses
    mouth_kind = (n // 4) % 4  # smile, open, flat, frown
    frames = []
    for step in range(2):
        rows = []
        for y in range(size):
            for x in range(size):
                d = math.hypot(x - c, y - c)
                index = 0
                if d <= 10.5:
                    index = 1
                if 10.5 - 1.2 < d <= 10.5:
                    index = 2
                if index == 1:
                    for ex in (c - 4, c + 4):
                        ey = c - 3
                        dx, dy = x - ex, y - ey
                        if eye_kind == 0 and dx * dx + dy * dy <= 2.0:
                            index = 3
                        elif eye_kind == 1 and abs(dy) < 0.6 and abs(dx) <= 2:
                            index = 3
                        elif eye_kind == 2 and 1.0 <= math.hypot(dx, dy) <= 2.2:
                            index = 3
                        elif eye_kind == 3 and abs(abs(dx) - abs(dy)) < 0.6 and abs(dx) <= 2:
                            index = 3
                    wiggle = step  # the second frame moves the mouth a pixel
                    mx, my = x - c, y - (c + 4 + wiggle)
                    if mouth_kind == 0 and abs(math.hypot(mx, my + 3) - 4.5) < 0.7 and my > -1:
                        index = 3
                    elif mouth_kind == 1 and mx * mx / 9.0 + my * my / (4.0 + 2 * step) <= 1.0:
                        index = 3
                    elif mouth_kind == 2 and abs(my) < 0.6 and abs(mx) <= 4:
                        index = 3
                    elif mouth_kind == 3 and abs(math.hypot(mx, my - 4) - 4.5) < 0.7 and my < 1:
                        index = 3
                    if n % 3 == 0 and index == 1 and math.hypot(x - (c - 7), y - (c + 2)) <= 1.6:
                        index = 4
                rows.append(index)
        frames.append(rows)
    return frames


def write_emotions(folder):
    os.makedirs(folder, exist_ok=True)
    for n in emotion_numbers():
        palette = [(255, 255, 255), face_colour(n), (150, 90, 30), (60, 40, 30), (255, 120, 120)]
        write_gif(os.path.join(folder, "emoji_%d.gif" % n), 24, palette, emotion_frames(n), 30)
    lines = ['<?xml version="1.0" encoding="utf-8"?>',
             "<!-- The emotions: the tag a user types, and its picture in this folder. -->",
             "<emoji>", "    <smile>"]
    for tag, n in zip(TAGS, emotion_numbers()):
        lines.append('        <item tag="%s" file="emoji_%d.gif"/>' % (tag, n))
    lines += ["    </smile>", "</emoji>", ""]
    with open(os.path.join(folder, "emoji.xml"), "w", encoding="utf-8") as handle:
        handle.write("\n".join(lines))


# --- Gifts --------------------------------------------------------------------

def picture(size, shade):
    """A size x size picture; shade(px, py) gives (r, g, b, a) at a pixel
    centre, averaged over four samples for smooth edges."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in (0.25, 0.75):
                for sx in (0.25, 0.75):
                    r, g, b, a = shade(x + sx, y + sy)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / 4.0
            if alpha <= 0:
                row.append(TRANSPARENT)
            else:
                row.append(tuple(int(round(acc[i] / acc[3])) for i in range(3)) + (int(round(alpha)),))
        rows.append(row)
    return rows


def cucumber(px, py):
    # A green capsule lying from lower left to upper right, with light spots.
    ax, ay, bx, by = 10.0, 38.0, 38.0, 10.0
    t = max(0.0, min(1.0, ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)))
    d = math.hypot(px - (ax + t * (bx - ax)), py - (ay + t * (by - ay)))
    if d > 8:
        return (0, 0, 0, 0)
    if d > 6.8:
        return (30, 110, 40, 255)
    spot = (int(px) * 7 + int(py) * 13) % 23 == 0
    return (150, 220, 120, 255) if spot else (70, 170, 70, 255)


def lollipop(px, py):
    cx, cy = 24.0, 18.0
    d = math.hypot(px - cx, py - cy)
    if d <= 13:
        angle = math.atan2(py - cy, px - cx)
        band = int((d + angle * 2.2) // 3) % 2
        return (240, 80, 140, 255) if band else (255, 200, 220, 255)
    if abs(px - cx) <= 1.6 and 31 <= py <= 46:
        return (230, 220, 200, 255)
    return (0, 0, 0, 0)


def cow(px, py):
    cx, cy = 24.0, 26.0
    # Horns, head, muzzle, eyes.
    if (px - 10) ** 2 / 16 + (py - 12) ** 2 / 6 <= 1 or (px - 38) ** 2 / 16 + (py - 12) ** 2 / 6 <= 1:
        return (235, 225, 200, 255)
    if (px - cx) ** 2 / 196 + (py - cy) ** 2 / 256 <= 1:
        if (px - cx) ** 2 / 90 + (py - 36) ** 2 / 36 <= 1:
            if math.hypot(px - 20, py - 36) <= 1.8 or math.hypot(px - 28, py - 36) <= 1.8:
                return (90, 50, 40, 255)
            return (250, 190, 180, 255)
        if math.hypot(px - 18, py - 22) <= 2.2 or math.hypot(px - 30, py - 22) <= 2.2:
            return (30, 30, 30, 255)
        if (px - 16) ** 2 + (py - 16) ** 2 <= 25:
            return (250, 250, 250, 255)
        return (150, 95, 55, 255)
    return (0, 0, 0, 0)


def power_bar(px, py):
    # A battery-like bar with a lightning stripe.
    if 8 <= px <= 40 and 14 <= py <= 34:
        if px <= 10 or px >= 38 or py <= 16 or py >= 32:
            return (60, 60, 70, 255)
        fill = (255, 170, 30, 255) if px < 30 else (255, 230, 150, 255)
        if abs((px - 24) + (py - 24) * 0.5) < 2.0:
            return (255, 255, 255, 255)
        return fill
    if 40 < px <= 44 and 20 <= py <= 28:
        return (60, 60, 70, 255)
    return (0, 0, 0, 0)


def write_gifts(folder):
    for name, shade in (("huanggua", cucumber), ("bangbangtang", lollipop), ("niu", cow), ("powerbar", power_bar)):
        save(folder, name + ".png", picture(48, shade))


# --- Window frames ------------------------------------------------------------

def tab_select():
    """Tab looks (normal, hover, pressed, disabled, checked): white, the
    checked one with an orange line at its foot."""
    size, corner = 9, 4

    def look(fill, foot):
        rows = [[opaque(*fill) for _ in range(size)] for _ in range(size)]
        if foot:
            for y in (size - 2, size - 1):
                rows[y] = [opaque(*foot) for _ in range(size)]
        return with_separators(rows, corner)

    return strip([look((250, 250, 250), None), look((255, 244, 236), None), look((255, 232, 216), None),
                  look((240, 240, 240), None), look((250, 250, 250), (255, 141, 77))])


def draw():
    write_emotions(os.path.join(OUT, "emotions"))
    write_gifts(os.path.join(OUT, "gift"))
    save(OUT, "tab_select.png", tab_select())
    save(OUT, "send_area.png", nine_patch(4, 3, opaque(255, 255, 255), opaque(210, 210, 210)))
    save(OUT, "send_btn.png", frame_strip(OK_BUTTON_LOOKS))


if __name__ == "__main__":
    draw()
