#!/usr/bin/env python3
"""Refuses upward includes: a file below src/ may include the headers of its
own layer and of the layers it depends on, never those of a layer above.

Usage: check_layers.py <source root>. Prints every offending include and
exits with 1 when there is one. Keep the table in step with CMakeLists.txt.
"""
import os
import re
import sys

# Folder prefix (below src/) -> layer, first match wins.
LAYER_OF = [
    ("platform/", "platform"),
    ("core/base/", "base"), ("core/memory/", "base"), ("core/math/", "base"),
    ("core/object/", "object"), ("reflection/runtime/", "object"), ("reflection/database/", "object"),
    ("reflection/python/", "script"),
    ("core/", "core"),
    ("audio/", "audio"), ("physics/", "physics"), ("render/", "render"), ("ai/", "ai"),
    ("game/", "game"), ("tools/", "tools"), ("program/", "program"),
]

# Direct dependencies (public or private) of each layer.
DEPENDS = {
    "platform": [],
    "base": ["platform"],
    "object": ["base"],
    "script": ["object"],
    "core": ["object", "script"],
    "audio": ["core"],
    "physics": ["audio"],
    "render": ["physics"],
    "ai": ["physics", "script"],
    "game": ["render", "ai", "audio"],
    "tools": ["game"],
    "program": ["tools", "script"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def layer_of(rel):
    for prefix, layer in LAYER_OF:
        if rel.startswith(prefix):
            return layer
    return None


def reachable(layer):
    seen, todo = set(), [layer]
    while todo:
        current = todo.pop()
        if current in seen:
            continue
        seen.add(current)
        todo.extend(DEPENDS[current])
    return seen


def main():
    src = os.path.join(sys.argv[1], "src")
    faults = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".c", ".inl")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            own = layer_of(rel)
            if own is None:
                faults.append("%s: in no layer" % rel)
                continue
            allowed = reachable(own)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                other = layer_of(target)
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
