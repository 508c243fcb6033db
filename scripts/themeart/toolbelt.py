"""Toolbelt's pictures of the themed windows: the themed title bar's close
button (the toolkit's cross in other colours) and the tip window's OK and
Cancel frames."""
from . import source_folder
from .frames import TRANSPARENT, frame_strip, opaque
from .looks import CLOSE_CROSS
from .png import save
from .shapes import line_glyphs

OUT = source_folder("toolbelt", "themedwindows", "theme", "toolbelt")


def draw():
    save(OUT, "tipwnd_close_button.png", line_glyphs(30, 30, segments=CLOSE_CROSS, looks=[
        (TRANSPARENT, (170, 170, 170)),
        (opaque(70, 70, 70), (255, 122, 35)),
        (opaque(90, 90, 90), (255, 150, 90)),
        (TRANSPARENT, (100, 100, 100)),
    ]))
    # Normal, hover, pressed, disabled, checked: (fill, border) each.
    save(OUT, "ok_button_frame.png", frame_strip([
        ((255, 122, 35), (240, 105, 20)), ((255, 145, 70), (250, 125, 45)), ((225, 95, 15), (205, 85, 10)),
        ((120, 120, 120), (110, 110, 110)), ((225, 95, 15), (205, 85, 10)),
    ]))
    # Cancel on the tip window's dark ground: a secondary button that works,
    # a light border around a ground a little lighter than the window's and
    # the accent under the pointer; only the disabled look is dim.
    save(OUT, "cancel_button_frame.png", frame_strip([
        ((62, 62, 62), (170, 170, 170)), ((74, 74, 74), (255, 150, 90)), ((50, 50, 50), (230, 120, 60)),
        ((44, 44, 44), (72, 72, 72)), ((50, 50, 50), (230, 120, 60)),
    ]))


if __name__ == "__main__":
    draw()
