#!/usr/bin/env python3
"""Refuses upward includes: a file below src/ may include the headers of its
own layer and of the layers it links, never those of a layer above.

Usage: check_layers.py <source root> [<layer table>]. The layer table is the
JSON file that CMake writes from the layer targets (build/layers.json of the
default build when not given), so the check enforces the layers that the
build links. Prints every offending include and exits with 1 when there is
one.
"""
import json
import os
import re
import sys


def load_layers(table_path):
    """(folder prefix -> layer, longest prefix first), layer -> layers it links."""
    with open(table_path, encoding="utf-8") as f:
        table = json.load(f)
    layer_of, depends = [], {}
    for entry in table:
        name = entry["name"]
        short = name[len("kivra_"):] if name.startswith("kivra_") else name
        for folder in entry["folders"]:
            layer_of.append((folder.rstrip("/") + "/", short))
        depends[short] = [u[len("kivra_"):] if u.startswith("kivra_") else u for u in entry["uses"]]
    for layer, uses in depends.items():
        unknown = [u for u in uses if u not in depends]
        if unknown:
            raise SystemExit("%s: layer %s links unknown layer(s) %s" % (table_path, layer, ", ".join(unknown)))
    layer_of.sort(key=lambda item: -len(item[0]))
    return layer_of, depends


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def layer_of(rel, table):
    for prefix, layer in table:
        if rel.startswith(prefix):
            return layer
    return None


def reachable(layer, depends):
    seen, todo = set(), [layer]
    while todo:
        current = todo.pop()
        if current in seen:
            continue
        seen.add(current)
        todo.extend(depends[current])
    return seen


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    src = os.path.join(sys.argv[1], "src")
    table_path = sys.argv[2] if len(sys.argv) == 3 else os.path.join(sys.argv[1], "build", "layers.json")
    if not os.path.exists(table_path):
        raise SystemExit("%s: no layer table; configure the build first (cmake --preset default)" % table_path)
    table, depends = load_layers(table_path)
    faults = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".c", ".inl")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            own = layer_of(rel, table)
            if own is None:
                faults.append("%s: in no layer" % rel)
                continue
            allowed = reachable(own, depends)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                other = layer_of(target, table)
                if other is None:
                    if os.path.exists(os.path.join(os.path.dirname(path), target)):
                        faults.append("%s: includes \"%s\" by a relative path" % (rel, target))
                    continue
                if other not in allowed:
                    faults.append("%s (%s) includes \"%s\" (%s)" % (rel, own, target, other))
    for fault in faults:
        print(fault)
    print("%d upward or misplaced include(s)" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
