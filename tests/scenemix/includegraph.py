#!/usr/bin/env python3
"""The include graph between the scene engine's folders, from its #include lines.

A folder reaches another when one of its files includes a header of the other
(includes are bare names, so a header is found by its file name). The graph
must have no circle: the first circle found is printed with the include lines
that make each of its edges, and the script ends with 1. A header name that
two folders hold is refused as well, since an include of it would be
ambiguous. The root's own files form the node "(root)".

    includegraph.py LIBRARY_FOLDER [--print]
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
ROOT = "(root)"


def folder_of(relative):
    head, _, rest = relative.partition(os.sep)
    return head if rest else ROOT


def source_files(library):
    for directory, _, names in os.walk(library):
        for name in names:
            if name.endswith((".h", ".cpp")):
                path = os.path.join(directory, name)
                yield os.path.relpath(path, library), path


def build_graph(library):
    files = list(source_files(library))
    owner = {}
    clashes = []
    for relative, _ in files:
        name = os.path.basename(relative)
        if name in owner and owner[name] != folder_of(relative):
            clashes.append((name, owner[name], folder_of(relative)))
        owner.setdefault(name, folder_of(relative))
    edges = {}
    for relative, path in files:
        source = folder_of(relative)
        edges.setdefault(source, {})
        with open(path, encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = owner.get(os.path.basename(match.group(1)))
                if target is None or target == source:
                    continue  # another library's header, or the folder's own
                edges[source].setdefault(target, []).append(f"{relative}:{number} includes {match.group(1)}")
    return edges, clashes


def find_cycle(edges):
    """A list of folders [a, b, ..., a] forming a circle, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for target in sorted(edges.get(node, {})):
            if state.get(target) == "open":
                return stack[stack.index(target):] + [target]
            if target not in state:
                found = visit(target)
                if found:
                    return found
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    library = argv[1]
    edges, clashes = build_graph(library)
    if "--print" in argv[2:]:
        for source in sorted(edges):
            print(f"{source} -> {', '.join(sorted(edges[source])) or '(nothing)'}")
    for name, first, second in clashes:
        print(f"header {name} lies in both {first} and {second}", file=sys.stderr)
    cycle = find_cycle(edges)
    if cycle:
        print("include circle: " + " -> ".join(cycle), file=sys.stderr)
        for source, target in zip(cycle, cycle[1:]):
            for reason in edges[source][target]:
                print(f"  {source} -> {target}: {reason}", file=sys.stderr)
    return 1 if cycle or clashes else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
