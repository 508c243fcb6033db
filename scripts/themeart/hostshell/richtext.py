"""The rich-text engine's small pictures: the zoom icon (normal and hovered)
and the picture shown for a missing animated picture."""
import math

from .. import source_folder
from ..png import save
from ..shapes import sample

OUT = source_folder("hostshell", "richtext", "theme", "guiextend")


def zoom_icon(ring, fill):
    """A magnifier: a ring with a plus inside and a handle to the lower right,
    on a round translucent backing so it reads on any picture."""
    def pixel(x, y):
        cx, cy, r = 8.5, 8.5, 5.5
        d = math.hypot(x - cx, y - cy)
        on_ring = abs(d - r) < 1.2
        on_plus = d < r - 1.5 and (abs(x - cx) < 0.8 and abs(y - cy) < 3 or abs(y - cy) < 0.8 and abs(x - cx) < 3)
        on_handle = x > 12 and y > 12 and abs((x - 12) - (y - 12)) < 1.6 and x < 18.5
        if on_ring or on_plus or on_handle:
            return ring + (255,)
        if math.hypot(x - 10, y - 10) < 9.5:
            return fill + (170,)
        return (0, 0, 0, 0)
    return sample(20, 20, pixel)


def wrong_picture(x, y):
    """A grey frame with a red cross: "this picture could not be shown"."""
    if x < 1 or y < 1 or x > 23 or y > 23:
        return (150, 150, 150, 255)
    if abs(x - y) < 1.5 or abs(x - (24 - y)) < 1.5:
        return (220, 50, 50, 255)
    return (245, 245, 245, 255)


def draw():
    save(OUT, "gui_zoom_normal.png", zoom_icon((70, 70, 70), (255, 255, 255)))
    save(OUT, "gui_zoom_hover.png", zoom_icon((255, 255, 255), (51, 153, 255)))
    save(OUT, "hint_wrong.png", sample(24, 24, wrong_picture))


if __name__ == "__main__":
    draw()
