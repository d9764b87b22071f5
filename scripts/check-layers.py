#!/usr/bin/env python3
"""Checks the includes between the folders of src/.

Folders are layers; a folder includes only from itself and the layers below
it. A layer's own code runs without Qt Widgets, so it never includes a
header of a widgets/ folder (its own or another's). And no two folders
include each other, directly or around a loop.

    scripts/check-layers.py [SRC_DIR]

Prints one line per broken rule, naming the file and line, and exits with 1
when there is any; prints a one-line summary and exits with 0 otherwise.
"""

import os
import re
import sys

# Bottom up.
LAYERS = ["platform", "settings", "page", "library", "appearance", "update", "sync", "frame", "app"]
WIDGETS = "widgets"
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".cxx")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def folder_of(rel_path):
    """The folder a path below src/ belongs to: 'page' or 'page/widgets'."""
    parts = rel_path.split("/")
    if len(parts) > 2 and parts[1] == WIDGETS:
        return parts[0] + "/" + WIDGETS
    return parts[0]


def layer_of(folder):
    return folder.split("/")[0]


def is_widgets(folder):
    return folder.endswith("/" + WIDGETS)


def resolve(src, including_dir, written, quoted):
    """The included file as a path relative to src/, or None when it lies
    outside src/. Quoted includes are looked up beside the including file
    first, as the compiler does."""
    candidates = []
    if quoted:
        candidates.append(os.path.join(including_dir, written))
    candidates.append(os.path.join(src, written))
    for candidate in candidates:
        full = os.path.normpath(candidate)
        rel = os.path.relpath(full, src)
        if rel.startswith(".."):
            continue
        if os.path.isfile(full):
            return rel.replace(os.sep, "/")
    # A missing header still names its folder when written from src/.
    first = written.split("/")[0]
    if "/" in written and first in LAYERS:
        return os.path.normpath(written).replace(os.sep, "/")
    return None


def source_files(src):
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(root, name)


def collect(src):
    """Every include of one src/ folder from another: (from, to, where, text)."""
    edges = []
    problems = []
    for path in source_files(src):
        rel = os.path.relpath(path, src).replace(os.sep, "/")
        if "/" not in rel:
            problems.append(f"src/{rel}: a source file outside the layer folders")
            continue
        folder = folder_of(rel)
        if layer_of(folder) not in LAYERS:
            problems.append(f"src/{rel}: folder '{layer_of(folder)}' is no layer "
                            f"(layers, bottom up: {', '.join(LAYERS)})")
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                written = m.group(2)
                target = resolve(src, os.path.dirname(path), written, m.group(1) == '"')
                if target is None or "/" not in target:
                    continue
                to = folder_of(target)
                if layer_of(to) not in LAYERS:
                    continue
                edges.append((folder, to, f"src/{rel}:{number}", written))
    return edges, problems


def rule_breaks(edges):
    out = []
    rank = {name: i for i, name in enumerate(LAYERS)}
    for frm, to, where, written in edges:
        if rank[layer_of(to)] > rank[layer_of(frm)]:
            out.append(f"{where}: {frm} includes {written} from the higher layer {layer_of(to)}")
        elif is_widgets(to) and not is_widgets(frm):
            out.append(f"{where}: {frm} is no widgets code but includes the widgets header "
                       f"{written}")
    return out


def cycles(edges):
    """The groups of folders that reach each other through includes, each
    with one include per link inside the group."""
    graph = {}
    first_include = {}
    for frm, to, where, written in edges:
        if frm == to:
            continue
        graph.setdefault(frm, set()).add(to)
        graph.setdefault(to, set())
        first_include.setdefault((frm, to), f"{where} ({written})")

    # Tarjan's strongly connected components.
    index = {}
    low = {}
    stack = []
    on_stack = set()
    groups = []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph[node]):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for node in sorted(graph):
        if node not in index:
            visit(node)

    out = []
    for group in sorted(groups):
        loop = shortest_loop(graph, set(group))
        steps = [f"{a} -> {b}: {first_include[(a, b)]}" for a, b in zip(loop, loop[1:])]
        out.append(f"include cycle {' -> '.join(loop)} (folders in the cycle: "
                   f"{', '.join(group)}):")
        out += [f"  {step}" for step in steps]
    return out


def shortest_loop(graph, group):
    """The shortest path inside `group` from one of its folders back to it."""
    best = None
    for start in sorted(group):
        came_from = {start: None}
        queue = [start]
        found = None
        while queue and found is None:
            node = queue.pop(0)
            for nxt in sorted(graph[node]):
                if nxt not in group:
                    continue
                if nxt == start:
                    found = node
                    break
                if nxt not in came_from:
                    came_from[nxt] = node
                    queue.append(nxt)
        if found is None:
            continue
        path = [start]
        node = found
        while node != start:
            path.append(node)
            node = came_from[node]
        path = [start] + list(reversed(path[1:])) + [start]
        if best is None or len(path) < len(best):
            best = path
    return best


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    src = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(here, "..", "src"))
    if not os.path.isdir(src):
        print(f"check-layers: no folder {src}", file=sys.stderr)
        return 2
    edges, problems = collect(src)
    problems += rule_breaks(edges)
    problems += cycles(edges)
    if problems:
        print("\n".join(problems))
        count = len([p for p in problems if not p.startswith("  ")])
        print(f"check-layers: {count} problem(s) in {src}")
        return 1
    files = len({where.rsplit(":", 1)[0] for _, _, where, _ in edges})
    print(f"check-layers: {len(edges)} includes in {files} files of {src}, none breaks a rule")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
