"""The companion windows' pictures: the OK and Cancel button frames, the net
test's bar and its fill and the preview's default picture (the program's
icon is the update gate's)."""
import math

from .. import source_folder
from ..frames import clamp, frame_strip, nine_patch, opaque, rounded_distance
from ..looks import CANCEL_BUTTON_LOOKS, OK_BUTTON_LOOKS
from ..png import save

OUT = source_folder("hostshell", "companions", "theme")


def preview_background(width=750, height=420):
    """A dark blue field with a soft light in the middle and a camera glyph."""
    rows = []
    cx, cy = width / 2.0, height / 2.0
    for y in range(height):
        row = []
        for x in range(width):
            glow = clamp(1.0 - math.hypot((x - cx) / width, (y - cy) / height) * 1.6)
            base = (int(10 + 22 * glow), int(30 + 30 * glow), int(46 + 40 * glow), 255)
            # The camera: a rounded body and a round lens.
            body = rounded_distance(x + 0.5 - (cx - 44), y + 0.5 - (cy - 26), 70, 52, 8) <= 0
            lens = (x - (cx - 9)) ** 2 + (y - cy) ** 2 <= 14 ** 2
            # The viewfinder: a wedge on the right of the body.
            wedge = cx + 26 <= x <= cx + 46 and abs(y - cy) <= 16 - (x - (cx + 26)) * 0.45
            if lens:
                base = (40, 60, 80, 255)
            elif body or wedge:
                base = (120, 140, 160, 255)
            row.append(base)
        rows.append(row)
    return rows


def draw():
    save(OUT, "button_frame0.png", frame_strip(OK_BUTTON_LOOKS))
    save(OUT, "button_frame1.png", frame_strip(CANCEL_BUTTON_LOOKS))
    save(OUT, "nettest_progressbar_back.png", nine_patch(5, 5, opaque(80, 80, 80), opaque(70, 70, 70)))
    save(OUT, "nettest_progressbar_fore.png", nine_patch(5, 5, opaque(255, 141, 77), opaque(245, 120, 50)))
    save(OUT, "preview_default_bk.png", preview_background())


if __name__ == "__main__":
    draw()
