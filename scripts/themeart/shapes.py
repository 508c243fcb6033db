"""Smoothed shapes and compositing for the small pictures: coverage by
sampling or by distance, straight-alpha source-over, glyphs of lines."""
import math

from .frames import clamp, strip


def over(top, bottom):
    """Source-over of two straight-alpha colours."""
    ta, ba = top[3] / 255, bottom[3] / 255
    a = ta + ba * (1 - ta)
    if a == 0:
        return (0, 0, 0, 0)
    mix = [(top[i] * ta + bottom[i] * ba * (1 - ta)) / a for i in range(3)]
    return tuple(int(round(c)) for c in mix) + (int(round(a * 255)),)


def shade(color, alpha):
    return tuple(color[:3]) + (int(round(255 * alpha)),)


def coverage(inside, x, y, samples=4):
    """The share of pixel (x, y) for which inside(px, py) holds."""
    hits = 0
    for sy in range(samples):
        for sx in range(samples):
            if inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples):
                hits += 1
    return hits / (samples * samples)


def segment_distance(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def sample(width, height, paint):
    """A picture whose every pixel is paint(px, py) at the pixel's centre."""
    return [[paint(x + 0.5, y + 0.5) for x in range(width)] for y in range(height)]


def line_glyphs(width, height, looks, segments=(), discs=(), stroke=1.2):
    """One sub-frame per look (ground, ink): line segments about `stroke`
    wide and filled discs ((cx, cy), r), smoothed by their distance."""
    frames = []
    for ground, ink in looks:
        rows = []
        for y in range(height):
            row = []
            for x in range(width):
                px, py = x + 0.5, y + 0.5
                cover = 0.0
                if segments:
                    d = min(segment_distance(px, py, a, b) for a, b in segments)
                    cover = clamp(stroke - d)
                for (cx, cy), r in discs:
                    cover = max(cover, clamp(r + 0.5 - math.hypot(px - cx, py - cy)))
                row.append(over(ink + (int(255 * cover),), ground))
            rows.append(row)
        frames.append(rows)
    return strip(frames)
