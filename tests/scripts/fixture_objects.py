"""A small level-style script: makes engine objects by class name, sets and
reads their properties, calls their members, walks their children and hands
the engine a function to call back."""

import _Kivra

reflection = _Kivra._ReflectionInstance()
Probe = reflection.get("PyProbe")
Leaf = reflection.get("PyLeaf")

calls = []


class Listener:
    def __init__(self):
        self.heard = []

    def onFire(self, handle, value):
        self.heard.append(value)
        return "heard %s" % value


listener = Listener()


def onFire(handle, value):
    calls.append((handle, value))
    return value * 2


def build(parent, name):
    root = Probe(())
    Probe.setName((root, name))
    Probe.setParent((root, parent))

    # Properties through the engine's property access, and the setters.
    Probe.setPropertyValue((root, "speed", 1.5, False))
    Probe.setLabel((root, "lamp"))
    Probe.setPosition((root, _Kivra.Vec4(1, 2, 3)))
    speed = Probe.getPropertyValue((root, "speed"))
    label = Probe.getLabel((root,))

    for i in range(3):
        leaf = Leaf(())
        Leaf.setName((leaf, "leaf%d" % i))
        Leaf.setParent((leaf, root))

    children = [Leaf.getName((c,)) for c in _Kivra.ObjectChildrenView(root).itervalues()]
    total = Probe.add((root, 40, 2))

    Probe.setCallback((root, onFire))
    Probe.setListener((root, listener.onFire))
    return [root, speed, label, children, total]
