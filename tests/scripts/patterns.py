"""Pattern functions, called by the engine with (parent, name)."""

import _Kivra

Leaf = _Kivra._ReflectionInstance().get("PyLeaf")

names_seen = []


def lamp(parent, name):
    """Builds a leaf under the parent and answers it first in a list."""
    names_seen.append(name)
    h = Leaf(())
    Leaf.setParent((h, parent))
    Leaf.setName((h, name or "lamp"))
    return [h, "extra"]


def notAHandle(parent, name):
    return ["not a handle"]


def nothing(parent, name):
    return None


def broken(parent, name):
    return 1 / 0
