#!/usr/bin/env python3
"""Reads the #include lines under a source folder and fails on an include against the layers.

Layers, lowest first: base < core < screens < app. cli uses base and core only. A folder is
base, app, cli, or one area of core or screens (core/store, screens/kit ...). No folder may
include a higher layer, and no folders may include each other, directly or in a circle.
Within core the areas stand in CORE_ORDER, highest first: an area includes only those after
it. Within screens an area includes only screens/kit, and the kit no other screens area.
"""
import os
import re
import sys

RANKS = {"base": 0, "core": 1, "screens": 2, "app": 3, "cli": 3}
CORE_ORDER = ["reports", "statistics", "exports", "scoring", "capture", "subjects", "settings", "online", "store"]
ALLOWED_BELOW = {"cli": {"base", "core"}}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    parts = path.split("/")
    if parts[0] not in RANKS:
        return None
    return "/".join(parts[:2]) if parts[0] in ("core", "screens") and len(parts) > 2 else parts[0]


def project_files(root):
    for directory, _, names in os.walk(root):
        for name in names:
            if name.endswith((".h", ".cpp")):
                yield os.path.relpath(os.path.join(directory, name), root)


def main(root):
    problems = []
    edges = {}
    files = set(project_files(root))
    for path in sorted(files):
        source = folder_of(path)
        if source is None:
            problems.append(f"{path}: outside the layers (base, core, screens, app, cli)")
            continue
        with open(os.path.join(root, path), encoding="utf-8") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                named = match.group(1)
                beside = os.path.normpath(os.path.join(os.path.dirname(path), named))
                target = named if named in files else beside if beside in files else None
                if target is None:
                    continue  # a generated file (moc) or a library's header
                destination = folder_of(target)
                where = f"{path}:{number}: includes {target}"
                layer, target_layer = source.split("/")[0], destination.split("/")[0]
                if layer in ALLOWED_BELOW and target_layer not in ALLOWED_BELOW[layer] | {layer}:
                    problems.append(f"{where}: {layer} uses only {', '.join(sorted(ALLOWED_BELOW[layer]))}")
                elif RANKS[target_layer] > RANKS[layer] or (target_layer == "cli" and layer != "cli"):
                    problems.append(f"{where}: {layer} is below {target_layer}")
                elif layer == target_layer == "core" and destination != source:
                    problems += within_core(where, source, destination)
                elif layer == target_layer == "screens" and destination != source and destination != "screens/kit":
                    problems.append(f"{where}: a screens area uses only screens/kit")
                if destination != source:
                    edges.setdefault(source, {}).setdefault(destination, where)
    problems += cycles(edges)
    for problem in problems:
        print(problem)
    if problems:
        print(f"layer check failed: {len(problems)} problem(s)")
        return 1
    print("layers hold")
    return 0


def within_core(where, source, destination):
    """An area of core includes only those after it in CORE_ORDER."""
    area, target = source.split("/")[1], destination.split("/")[1]
    if area not in CORE_ORDER or target not in CORE_ORDER:
        unknown = area if area not in CORE_ORDER else target
        return [f"{where}: core/{unknown} has no place in the order of core ({' > '.join(CORE_ORDER)})"]
    if CORE_ORDER.index(target) < CORE_ORDER.index(area):
        return [f"{where}: core/{area} is below core/{target} ({' > '.join(CORE_ORDER)})"]
    return []


def cycles(edges):
    """Each folder cycle once, with one include that makes each of its steps."""
    found, seen = [], set()
    state = {}

    def visit(node, trail):
        state[node] = "open"
        trail.append(node)
        for after in sorted(edges.get(node, {})):
            if state.get(after) == "open":
                loop = trail[trail.index(after):]
                key = frozenset(loop)
                if key not in seen:
                    seen.add(key)
                    steps = [edges[a][b] for a, b in zip(loop, loop[1:] + [after])]
                    found.append("folders include each other: " + " -> ".join(loop + [after])
                                 + "".join(f"\n    {step}" for step in steps))
            elif after not in state:
                visit(after, trail)
        trail.pop()
        state[node] = "done"

    for node in sorted(edges):
        if node not in state:
            visit(node, [])
    return found


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
