"""Hostshell's pictures, one module per part: shell (the login and main
windows), chat (emotions, gifts, the chat window), companions (the companion
windows) and richtext (the rich-text engine's icons)."""


def draw():
    # Imported here, so that running one part as a module finds it unloaded.
    from . import chat, companions, richtext, shell

    for part in (shell, chat, companions, richtext):
        part.draw()
