"""Behaviour trees built by a script, for the tree library's tests."""

import engine


def _status(name):
    return engine.classRecord("StatusCode").getMember(name)


def _action(name):
    return engine.classRecord("ActionStatus").getMember(name)


def isReady(entity):
    return _status("SC_Success")


def step(entity):
    return _action("AS_Complete")


def broken(entity):
    raise RuntimeError("a leaf that breaks")


def register(library):
    lib = engine.Obj(library)
    root = lib.BTCreateSequence()
    cond = lib.BTCreateConditionR(isReady)
    lib.BTAddChild(cond, lib.BTCreateActionR(step))
    lib.BTAddChild(root, cond)
    lib.addBehaviorTree("ScriptTree", root)
    brokenRoot = lib.BTCreateSequence()
    lib.BTAddChild(brokenRoot, lib.BTCreateActionR(broken))
    lib.addBehaviorTree("BrokenScriptTree", brokenRoot)


def addLookups(library, node, name, count):
    """Adds `count` lookups of the tree `name` to `node` through the node's own
    addChild."""
    lib = engine.Obj(library)
    parent = engine.Obj(node)
    for _ in range(count):
        parent.addChild(lib.BTCreateSubtreeLookup(name))


def configure(component, names):
    engine.Obj(component).setBehaviors(names)


def breakWander():
    """Stands a failing module in for the game's wander tree."""
    import sys
    import types
    module = types.ModuleType("BehaviorLib.Wander")
    exec("def buildWander(library):\n    raise RuntimeError('the wander script is broken')\n", module.__dict__)
    sys.modules["BehaviorLib.Wander"] = module


def restoreWander():
    import sys
    sys.modules.pop("BehaviorLib.Wander", None)
