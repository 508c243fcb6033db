"""Scenemix's pictures of the scene dialogs: the layer list's frame, the
layer manager's four button frames (the buttons write their text over
them), the row check box (the toolkit's twelve looks) and the list's
selection mask; the OK and Cancel frames of the text, picture and camera
settings windows, the text window's edit frame and style buttons, the picture
window's select button and slider."""
from . import source_folder
from .frames import frame_strip, nine_patch, opaque, strip
from .looks import CANCEL_BUTTON_LOOKS, OK_BUTTON_LOOKS, ORANGE
from .png import save
from .viewkit import box_frames

OUT = source_folder("scenemix", "dialogs", "theme")

# The text window's style buttons: 5 x 7 letters drawn at twice their size.
GLYPHS = {
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
}
PALETTE = [(230, 40, 40), (250, 200, 30), (40, 180, 60), (40, 110, 230)]


def tool_button(mark, size=21):
    """Five 21 x 21 looks (normal, hover, pressed, disabled, checked): a box
    with a glyph, or with four colour squares for the colour button."""
    looks = [((255, 255, 255), (200, 200, 200)), ((255, 243, 234), (255, 150, 90)),
             ((255, 220, 196), (230, 100, 20)), ((240, 240, 240), (220, 220, 220)),
             ((255, 210, 180), (230, 100, 20))]
    frames = []
    for fill, border in looks:
        rows = []
        for y in range(size):
            row = []
            for x in range(size):
                edge = x in (0, size - 1) or y in (0, size - 1)
                pixel = opaque(*border) if edge else opaque(*fill)
                if mark == "colour" and 5 <= x < 15 and 5 <= y < 15:
                    pixel = opaque(*PALETTE[(1 if x >= 10 else 0) + (2 if y >= 10 else 0)])
                elif mark in GLYPHS:
                    gx, gy = (x - 6) // 2, (y - 3) // 2
                    if 0 <= gx < 5 and 0 <= gy < 7 and GLYPHS[mark][gy][gx] == "1" and x >= 6 and y >= 3:
                        pixel = opaque(60, 60, 60)
                row.append(pixel)
            rows.append(row)
        frames.append(rows)
    return strip(frames)


def draw():
    save(OUT, "layer_bk.png", nine_patch(3, 2, opaque(38, 38, 38), opaque(70, 70, 70)))
    layer_button = [((70, 70, 70), (90, 90, 90)), ((84, 84, 84), ORANGE), ((60, 60, 60), (230, 100, 20)),
                    ((58, 58, 58), (64, 64, 64)), ((60, 60, 60), (230, 100, 20))]
    for name in ("edit", "delete", "up", "down"):
        save(OUT, name + ".png", frame_strip(layer_button))
    save(OUT, "check_select.png", box_frames(round_box=False))

    save(OUT, "button_frame0.png", frame_strip(OK_BUTTON_LOOKS))
    save(OUT, "button_frame1.png", frame_strip(CANCEL_BUTTON_LOOKS))
    save(OUT, "edit_frame.png", nine_patch(3, 2, opaque(250, 250, 250), opaque(200, 200, 200)))
    save(OUT, "edit_frame_color.png", tool_button("colour"))
    save(OUT, "edit_frame_blod.png", tool_button("B"))
    save(OUT, "edit_frame_itr.png", tool_button("I"))
    save(OUT, "edit_frame_under.png", tool_button("U"))
    save(OUT, "select_btn.png", frame_strip([
        ((255, 255, 255), (200, 200, 200)), ((255, 145, 70), (250, 125, 45)), ((225, 95, 15), (205, 85, 10)),
        ((240, 240, 240), (220, 220, 220)), ((225, 95, 15), (205, 85, 10))]))
    save(OUT, "set_slider_background.png", nine_patch(3, 3, opaque(220, 220, 220), opaque(205, 205, 205)))
    save(OUT, "set_slider_selected_part.png", nine_patch(3, 3, opaque(*ORANGE), opaque(240, 105, 20)))
    # The layer list's selection mask, one piece stretched over the row:
    # translucent orange with a firmer line above and below.
    save(OUT, "item_selected_mask.png", [[ORANGE + (200 if y in (0, 23) else 70,) for x in range(6)]
                                         for y in range(24)])
    save(OUT, "set_slider_thumb.png", [[opaque(255, 255, 255) if (x - 8.5) ** 2 + (y - 8.5) ** 2 <= 49 else
                                        (opaque(*ORANGE) if (x - 8.5) ** 2 + (y - 8.5) ** 2 <= 81 else
                                         (0, 0, 0, 0)) for x in range(18)] for y in range(18)])


if __name__ == "__main__":
    draw()
