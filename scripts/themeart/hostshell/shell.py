"""The login and main windows' pictures: the account row's delete button,
the login and live buttons, the companion buttons' icons and frame, the sound
buttons, the volume tip's background, the head image with its frame, the
level icon and the title logo."""
import math

from .. import source_folder
from ..frames import TRANSPARENT, clamp, frame_strip, nine_patch, opaque, strip
from ..looks import ORANGE
from ..png import save
from ..shapes import over, segment_distance

OUT = source_folder("hostshell", "shell", "theme")
GLYPH = (85, 85, 85)
# The anchor panel's background, which the head frame's corners match.
PANEL = (255, 255, 255)


def canvas(width, height, colour=TRANSPARENT):
    return [[colour for _ in range(width)] for _ in range(height)]


def ink(rows, colour, coverage_at):
    """Paints colour over rows where coverage_at(x + 0.5, y + 0.5) > 0."""
    for y, row in enumerate(rows):
        for x, pixel in enumerate(row):
            cover = clamp(coverage_at(x + 0.5, y + 0.5))
            if cover > 0:
                row[x] = over(colour[:3] + (int(round(colour[3] * cover)),), pixel)
    return rows


def strokes(segments, width=1.2):
    """Coverage of line segments about `width` pixels thick."""
    return lambda px, py: width - min(segment_distance(px, py, a, b) for a, b in segments)


def disc(cx, cy, radius):
    return lambda px, py: radius + 0.5 - math.hypot(px - cx, py - cy)


def ring(cx, cy, radius, width):
    return lambda px, py: width / 2 + 0.5 - abs(math.hypot(px - cx, py - cy) - radius)


def arc(cx, cy, radius, start, end, width=1.4):
    """Part of a circle between two angles (radians, 0 pointing right, counter-clockwise up)."""
    def cover(px, py):
        angle = math.atan2(cy - py, px - cx)
        if not start <= angle <= end:
            return 0
        return width / 2 + 0.5 - abs(math.hypot(px - cx, py - cy) - radius)
    return cover


def box(x0, y0, x1, y1):
    return lambda px, py: min(px - x0, x1 - px, py - y0, y1 - py) + 0.5


def union(*parts):
    return lambda px, py: max(part(px, py) for part in parts)


def glyph_strip(paint, size, looks):
    """One look per (background, glyph colour); paint(rows, colour) paints the glyph."""
    frames = []
    for background, colour in looks:
        rows = canvas(size, size, background)
        paint(rows, colour)
        frames.append(rows)
    return strip(frames)


# --- The glyphs -----------------------------------------------------------------

def cross(size):
    m = size * 0.2
    return strokes([((m, m), (size - m, size - m)), ((size - m, m), (m, size - m))], 0.9)


def speaker(rows, colour, muted):
    body = union(box(3, 8.5, 7, 13.5), lambda px, py: min(px - 6.5, 12.5 - px, (px - 6.5) - abs(py - 11) + 2.5) + 0.5)
    ink(rows, colour, body)
    if muted:
        ink(rows, colour, strokes([((14.5, 8.5), (19.5, 13.5)), ((19.5, 8.5), (14.5, 13.5))], 0.9))
    else:
        ink(rows, colour, arc(12.5, 11, 4.5, -0.9, 0.9))
        ink(rows, colour, arc(12.5, 11, 7.5, -0.9, 0.9))


def microphone(rows, colour, muted):
    capsule = union(disc(11, 6.5, 3), disc(11, 10.5, 3), box(8, 6.5, 14, 10.5))
    ink(rows, colour, capsule)
    ink(rows, colour, arc(11, 10.5, 5.5, -math.pi, 0.0, 1.3))
    ink(rows, colour, strokes([((11, 16), (11, 19)), ((8, 19.5), (14, 19.5))], 0.8))
    if muted:
        ink(rows, (220, 60, 50, 255), strokes([((4.5, 3.5), (17.5, 18.5))], 1.0))


def sound_button(draw, muted):
    looks = [(TRANSPARENT, opaque(*GLYPH)), (opaque(238, 238, 238), opaque(*ORANGE)),
             (opaque(222, 222, 222), opaque(230, 100, 20))]
    return glyph_strip(lambda rows, colour: draw(rows, colour, muted), 22, looks)


def eye(rows, colour):
    ink(rows, colour, arc(14, 20, 10, 0.45, math.pi - 0.45, 1.6))
    ink(rows, colour, arc(14, 8, 10, -math.pi + 0.45, -0.45, 1.6))
    ink(rows, colour, disc(14, 14, 3.2))


def sliders(rows, colour):
    ink(rows, colour, strokes([((6, 8.5), (22, 8.5)), ((6, 14.5), (22, 14.5)), ((6, 20.5), (22, 20.5))], 0.8))
    for x, y in ((10, 8.5), (18, 14.5), (12, 20.5)):
        ink(rows, colour, disc(x, y, 2.4))


def person(rows, colour):
    ink(rows, colour, disc(14, 9.5, 4))
    ink(rows, colour, arc(14, 24, 8.5, 0.15, math.pi - 0.15, 2.0))
    ink(rows, colour, strokes([((20, 4.5), (24, 4.5)), ((22, 2.5), (22, 6.5))], 0.7))


def camera(rows, colour):
    ink(rows, colour, strokes([((4.5, 9.5), (17.5, 9.5)), ((17.5, 9.5), (17.5, 19.5)), ((17.5, 19.5), (4.5, 19.5)),
                               ((4.5, 19.5), (4.5, 9.5)), ((17.5, 12.5), (23.5, 9.5)), ((23.5, 9.5), (23.5, 19.5)),
                               ((23.5, 19.5), (17.5, 16.5))], 0.8))
    ink(rows, colour, disc(11, 14.5, 2.2))


def letter_t(rows, colour):
    ink(rows, colour, strokes([((7, 7), (21, 7)), ((14, 7), (14, 22))], 1.4))


def picture(rows, colour):
    ink(rows, colour, strokes([((4.5, 6.5), (23.5, 6.5)), ((23.5, 6.5), (23.5, 21.5)), ((23.5, 21.5), (4.5, 21.5)),
                               ((4.5, 21.5), (4.5, 6.5)), ((6, 19), (11, 13)), ((11, 13), (15, 17)),
                               ((15, 17), (18, 14)), ((18, 14), (22, 19))], 0.8))
    ink(rows, colour, disc(17.5, 10.5, 1.6))


def icon(draw, size=28, colour=GLYPH):
    rows = canvas(size, size)
    draw(rows, opaque(*colour))
    return rows


def head_image(size=63):
    """A person on a grey disc, corners in the panel's colour."""
    rows = canvas(size, size, opaque(*PANEL))
    c = size / 2
    ink(rows, opaque(200, 200, 200), disc(c, c, c - 1))
    ink(rows, opaque(240, 240, 240), disc(c, c * 0.78, size * 0.18))
    ink(rows, opaque(240, 240, 240),
        lambda px, py: min(size * 0.33 - math.hypot(px - c, py - size * 1.02),
                           (c - 1.5) - math.hypot(px - c, py - c)) + 0.5)
    return rows


def head_frame(size=63):
    """The panel's colour outside the circle, an orange ring on its edge, clear inside."""
    rows = canvas(size, size)
    c = size / 2
    ink(rows, opaque(*PANEL), lambda px, py: math.hypot(px - c, py - c) - (c - 1.0) + 0.5)
    ink(rows, opaque(*ORANGE), ring(c, c, c - 1.5, 2.0))
    return rows


def level_icon(size=14):
    rows = canvas(size, size)
    c = size / 2
    ink(rows, opaque(255, 196, 0), lambda px, py: c - 0.5 - (abs(px - c) + abs(py - c)) + 0.5)
    ink(rows, opaque(255, 255, 255), disc(c, c, 1.5))
    return rows


def title_logo(width=100, height=28):
    """An orange badge with a play mark, then LIVE in dark strokes."""
    rows = canvas(width, height)
    ink(rows, opaque(*ORANGE), lambda px, py: min(box(2, 3, 24, 25)(px, py), 3 - math.hypot(
        max(abs(px - 13) - 8, 0), max(abs(py - 14) - 8, 0)) + 0.5))
    ink(rows, opaque(255, 255, 255),
        lambda px, py: min(px - 9.5, (19 - px) - 1.8 * abs(py - 14) * 0.55 - 0.0, 7 - abs(py - 14)) + 0.5)
    letters = [
        ((31, 7), (31, 21)), ((31, 21), (39, 21)),  # L
        ((44, 7), (44, 21)),  # I
        ((49, 7), (54.5, 21)), ((54.5, 21), (60, 7)),  # V
        ((65, 7), (65, 21)), ((65, 7), (73, 7)), ((65, 14), (71, 14)), ((65, 21), (73, 21)),  # E
    ]
    ink(rows, opaque(70, 70, 70), strokes(letters, 1.3))
    return rows


def draw():
    save(OUT, "accountitem_delete_btn.png", glyph_strip(
        lambda rows, colour: ink(rows, colour, cross(10)), 10,
        [(TRANSPARENT, opaque(150, 150, 150)), (TRANSPARENT, opaque(*ORANGE)), (TRANSPARENT, opaque(200, 80, 10))]))

    # Normal, hover, pressed, disabled: (fill, border) each.
    def live_button(fill, hover, pressed):
        looks = [(fill, fill), (hover, hover), (pressed, pressed), ((190, 190, 190), (180, 180, 180))]
        return frame_strip(looks, 5, 4)

    save(OUT, "login_button_frame.png", live_button((255, 122, 35), (255, 145, 70), (225, 95, 15)))
    save(OUT, "start_live_btn.png", live_button((255, 122, 35), (255, 145, 70), (225, 95, 15)))
    save(OUT, "cancel_live_btn.png", live_button((140, 140, 140), (160, 160, 160), (115, 115, 115)))
    save(OUT, "stop_live_btn.png", live_button((225, 60, 50), (240, 85, 75), (195, 45, 40)))
    save(OUT, "apply_live_btn.png", live_button((40, 140, 230), (70, 160, 240), (30, 115, 200)))
    save(OUT, "companion_button_frame.png", frame_strip([
        ((250, 250, 250), (250, 250, 250)), ((255, 240, 228), (255, 196, 150)), ((255, 222, 196), (240, 150, 90)),
        ((250, 250, 250), (250, 250, 250))]))

    save(OUT, "preview_icon.png", icon(eye))
    save(OUT, "setting_icon.png", icon(sliders))
    save(OUT, "manager_icon.png", icon(person))
    save(OUT, "camera_icon.png", icon(camera))
    save(OUT, "text_icon.png", icon(letter_t))
    save(OUT, "image_icon.png", icon(picture))

    save(OUT, "voice_btn_enable.png", sound_button(speaker, False))
    save(OUT, "voice_btn_disable.png", sound_button(speaker, True))
    save(OUT, "microphone_btn_enable.png", sound_button(microphone, False))
    save(OUT, "microphone_btn_disable.png", sound_button(microphone, True))
    # Square corners: the tip is not translucent where no compositor runs.
    save(OUT, "settingtip_bk.png", nine_patch(3, 0, opaque(255, 255, 255), opaque(200, 200, 200)))

    # The tip's slider: groove and filled part, grey while the input is off.
    save(OUT, "settingtip_slider_groove.png", frame_strip([
        ((210, 210, 210), (190, 190, 190)), ((210, 210, 210), (190, 190, 190)), ((210, 210, 210), (190, 190, 190)),
        ((230, 230, 230), (215, 215, 215))], 3, 3))
    save(OUT, "settingtip_slider_filled.png", frame_strip([
        (ORANGE, (240, 105, 20)), (ORANGE, (240, 105, 20)), (ORANGE, (240, 105, 20)),
        ((175, 175, 175), (160, 160, 160))], 3, 3))

    save(OUT, "default_headimage.png", head_image())
    save(OUT, "head_frame.png", head_frame())
    save(OUT, "level_icon.png", level_icon())
    save(OUT, "mainwindow_title_logo.png", title_logo())


if __name__ == "__main__":
    draw()
