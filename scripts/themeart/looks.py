"""Colours and looks that several libraries' pictures share, so that their
windows match."""

# The theme's accent.
ORANGE = (255, 122, 35)

# A dialog's OK and Cancel buttons, (fill, border) for normal, hover,
# pressed, disabled and checked: OK orange, Cancel white with a grey border.
OK_BUTTON_LOOKS = [
    ((255, 122, 35), (240, 105, 20)), ((255, 145, 70), (250, 125, 45)), ((225, 95, 15), (205, 85, 10)),
    ((190, 190, 190), (170, 170, 170)), ((225, 95, 15), (205, 85, 10)),
]
CANCEL_BUTTON_LOOKS = [
    ((255, 255, 255), (200, 200, 200)), ((255, 244, 236), (255, 150, 90)), ((245, 232, 222), (230, 120, 60)),
    ((240, 240, 240), (220, 220, 220)), ((245, 232, 222), (230, 120, 60)),
]

# The cross of a 30 x 30 title-bar close button.
CLOSE_CROSS = [((10.5, 10.5), (19.5, 19.5)), ((19.5, 10.5), (10.5, 19.5))]
