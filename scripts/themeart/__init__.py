"""Placeholder art for the themes of Velvane's libraries, drawn with Python's
standard library only.

Each library's module draws that library's pictures into the folders that
own them, from the shared drawing code here (png, gif, frames, shapes, looks).
Run from scripts/:

    python3 -m themeart              # every library's pictures
    python3 -m themeart.viewkit      # one library's (hostshell.chat: one part's)

The pictures are committed; draw them again after a change here and commit
what changed with it.
"""
import os

_SOURCE_ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def source_folder(*parts):
    """A folder of the source tree, by its parts below the tree's root."""
    return os.path.join(_SOURCE_ROOT, *parts)
