from . import hostshell, scenemix, screengrab, toolbelt, viewkit

for library in (viewkit, toolbelt, hostshell, scenemix, screengrab):
    library.draw()
