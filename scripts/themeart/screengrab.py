"""Screengrab's pictures of the desktop-live windows: the toolbar's buttons,
strips of four looks (normal, hover, pressed, disabled) drawn at their own
size, white line glyphs on a clear, lighter or orange ground; the toolbar's
and the status tip's nine-piece backgrounds; the tip icons, the recording
dot, the upload arrow and the region picture of the settings window."""
import math

from . import source_folder
from .frames import TRANSPARENT, clamp, nine_patch, opaque
from .looks import ORANGE
from .png import save
from .shapes import line_glyphs, over, sample, segment_distance

OUT = source_folder("screengrab", "desktoplive", "theme", "screengrab")
WHITE = (240, 240, 240)
LOOKS = [
    (TRANSPARENT, WHITE),
    ((255, 255, 255, 50), (255, 255, 255)),
    (opaque(*ORANGE), (255, 255, 255)),
    (TRANSPARENT, (120, 120, 120)),
]


def glyph(width, height, segments=(), discs=()):
    """A toolbar button: line segments 1.3 wide and filled discs, in every look."""
    return line_glyphs(width, height, LOOKS, segments, discs, stroke=1.3)


def polygon(*points):
    return [(points[i], points[(i + 1) % len(points)]) for i in range(len(points))]


def rectangle(left, top, right, bottom):
    return polygon((left, top), (right, top), (right, bottom), (left, bottom))


def disc_icon(size, colour, mark):
    """A disc of `colour` with white marks (segments) on it."""
    c = size / 2

    def paint(px, py):
        ground = (colour + (int(255 * clamp(c - 0.5 - math.hypot(px - c, py - c) + 0.5)),))
        d = min(segment_distance(px, py, a, b) for a, b in mark)
        return over((255, 255, 255, int(255 * clamp(1.2 - d))), ground) if ground[3] else ground

    return sample(size, size, paint)


def warning_icon(size=16):
    apex, left, right = (8.0, 1.5), (1.0, 14.5), (15.0, 14.5)

    def inside(px, py):
        # Inside the triangle when on the inner side of its three edges.
        def side(a, b):
            return (b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0])
        return side(apex, right) >= 0 and side(right, left) >= 0 and side(left, apex) >= 0

    mark = [((8.0, 5.5), (8.0, 10.0)), ((8.0, 12.2), (8.0, 12.6))]

    def paint(px, py):
        if not inside(px, py):
            return TRANSPARENT
        d = min(segment_distance(px, py, a, b) for a, b in mark)
        return over((60, 40, 0, int(255 * clamp(1.3 - d))), opaque(255, 196, 0))

    return sample(size, size, paint)


def region_picture(size=60):
    """A dashed orange frame over a grey screen, with a handle at each corner."""
    def paint(px, py):
        screen = opaque(70, 70, 70) if 2 <= px <= size - 2 and 6 <= py <= size - 8 else TRANSPARENT
        left, top, right, bottom = 12, 16, 48, 44
        on_edge = ((abs(px - left) < 1 or abs(px - right) < 1) and top <= py <= bottom) or \
                  ((abs(py - top) < 1 or abs(py - bottom) < 1) and left <= px <= right)
        dashed = on_edge and int((px + py) / 4) % 2 == 0
        handle = any(abs(px - hx) <= 2 and abs(py - hy) <= 2 for hx in (left, right) for hy in (top, bottom))
        if handle or dashed:
            return opaque(*ORANGE)
        return screen

    return sample(size, size, paint)


def upload_arrow(px, py):
    d = min(segment_distance(px, py, (3.5, 1.5), (3.5, 10.5)), segment_distance(px, py, (3.5, 1.5), (0.5, 4.5)),
            segment_distance(px, py, (3.5, 1.5), (6.5, 4.5)))
    return (155, 66, 3, int(255 * clamp(1.3 - d)))


def draw():
    s = 36
    save(OUT, "play_start_btn.png", glyph(s, s, polygon((14.5, 11.5), (25.5, 18.0), (14.5, 24.5))))
    save(OUT, "play_stop_btn.png", glyph(s, s, rectangle(13.5, 12.5, 23.5, 22.5)))
    camera = rectangle(9.5, 13.5, 21.5, 23.5) + polygon((21.5, 16.5), (26.5, 13.5), (26.5, 23.5), (21.5, 20.5))
    save(OUT, "camera_open.png", glyph(s, s, camera + [((15.5, 16.0), (15.5, 21.0)), ((13.0, 18.5), (18.0, 18.5))]))
    save(OUT, "camera_close.png", glyph(s, s, camera + [((13.5, 16.5), (17.5, 20.5)), ((17.5, 16.5), (13.5, 20.5))]))
    save(OUT, "record_btn.png", glyph(s, s, discs=[((18.0, 18.0), 5.5)]))
    sliders = [((10.5, 13.5), (25.5, 13.5)), ((10.5, 18.5), (25.5, 18.5)), ((10.5, 23.5), (25.5, 23.5))]
    save(OUT, "options_btn.png",
         glyph(s, s, sliders, discs=[((14.5, 13.5), 1.8), ((21.5, 18.5), 1.8), ((16.5, 23.5), 1.8)]))
    bubble = polygon((10.5, 11.5), (25.5, 11.5), (25.5, 21.5), (17.5, 21.5), (13.5, 25.5), (13.5, 21.5), (10.5, 21.5))
    save(OUT, "chat_btn.png", glyph(s, s, bubble))
    monitor = rectangle(9.5, 11.5, 26.5, 22.5) + [((18.0, 22.5), (18.0, 25.5)), ((14.0, 25.5), (22.0, 25.5))]
    save(OUT, "preview_btn.png", glyph(s, s, monitor))
    gift = rectangle(10.5, 16.5, 25.5, 25.5) + rectangle(9.5, 13.5, 26.5, 16.5) + [((18.0, 13.5), (18.0, 25.5)),
                                                                                   ((18.0, 13.5), (14.5, 10.5)),
                                                                                   ((18.0, 13.5), (21.5, 10.5))]
    save(OUT, "gift_btn.png", glyph(s, s, gift))
    out = [((10.5, 14.5), (10.5, 10.5)), ((10.5, 10.5), (14.5, 10.5)), ((21.5, 10.5), (25.5, 10.5)),
           ((25.5, 10.5), (25.5, 14.5)), ((25.5, 21.5), (25.5, 25.5)), ((25.5, 25.5), (21.5, 25.5)),
           ((14.5, 25.5), (10.5, 25.5)), ((10.5, 25.5), (10.5, 21.5))]
    save(OUT, "fullscreen_btn.png", glyph(s, s, out))
    inward = [((10.5, 14.5), (14.5, 14.5)), ((14.5, 14.5), (14.5, 10.5)), ((21.5, 10.5), (21.5, 14.5)),
              ((21.5, 14.5), (25.5, 14.5)), ((25.5, 21.5), (21.5, 21.5)), ((21.5, 21.5), (21.5, 25.5)),
              ((14.5, 25.5), (14.5, 21.5)), ((14.5, 21.5), (10.5, 21.5))]
    save(OUT, "restore_btn.png", glyph(s, s, inward))
    save(OUT, "min_btn.png", glyph(21, 36, [((6.5, 20.5), (10.5, 16.5)), ((10.5, 16.5), (14.5, 20.5))]))
    save(OUT, "max_btn.png", glyph(21, 36, [((6.5, 16.5), (10.5, 20.5)), ((10.5, 20.5), (14.5, 16.5))]))

    save(OUT, "toolbar.png", nine_patch(5, 4, opaque(34, 34, 34), opaque(80, 80, 80)))
    save(OUT, "tipsframebg.png", nine_patch(5, 4, opaque(40, 40, 40), opaque(*ORANGE)))
    save(OUT, "normal_tip.png", disc_icon(16, (40, 140, 230), [((8.0, 7.0), (8.0, 11.5)), ((8.0, 4.3), (8.0, 4.7))]))
    save(OUT, "warning_tip.png", warning_icon())
    save(OUT, "record_tip.png",
         sample(7, 7, lambda px, py: (230, 30, 30, int(255 * clamp(3.5 - math.hypot(px - 3.5, py - 3.5))))))
    save(OUT, "net_upload.png", sample(7, 12, upload_arrow))
    save(OUT, "region_tip.png", region_picture())


if __name__ == "__main__":
    draw()
