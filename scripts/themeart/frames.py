"""Frame images as the toolkit reads them.

Sub-frames lie side by side, cut by a 0xFFA200A2 pixel in the top row; a
stretchable picture marks its stretch zones by whole 0xFFFF00FF separator
lines, read in a sub-frame's top row and left column and never drawn. A
nine-piece sub-frame keeps its corners and stretches the one-pixel row and
column between its separator lines. State strips hold, in order, normal,
hover, pressed, disabled and checked.
"""
import math

CUT = (0xA2, 0x00, 0xA2, 0xFF)
SEPARATOR = (0xFF, 0x00, 0xFF, 0xFF)
TRANSPARENT = (0, 0, 0, 0)


def opaque(r, g, b):
    return (r, g, b, 255)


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


def with_separators(rows, column, row=None):
    """Separator lines around one column and one row (the same index unless
    given), so that everything else keeps its pixels."""
    row = column if row is None else row

    def widen(line):
        return line[:column] + [SEPARATOR, line[column], SEPARATOR] + line[column + 1:]

    widened = [widen(line) for line in rows]
    full = [SEPARATOR] * len(widened[0])
    return widened[:row] + [full, widened[row], full] + widened[row + 1:]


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


def frame_strip(looks, corner=4, radius=3):
    """A button's rounded nine-piece looks side by side, one per (fill, border)."""
    return strip([nine_patch(corner, radius, opaque(*fill), opaque(*border)) for fill, border in looks])
