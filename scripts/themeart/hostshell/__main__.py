from . import draw

draw()
