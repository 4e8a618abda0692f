"""The "Wander" behaviour: a creature drifts about on its own.

The engine's tree library calls buildWander with its handle when it starts,
once: the game's other Python trees (the creature's) are built here too.
The tree is one action leaf whose step asks the creature's "steering"
component to wander for this frame; a creature without one is left alone
(the step answers AS_InvalidHandle and the tree simply does nothing).
"""

import engine

TREE_NAME = "Wander"


def _enumerator(enumName, valueName):
    """The engine's enumerator record, which leaf functions answer with."""
    return engine.classRecord(enumName).getMember(valueName)


def wanderStep(entity):
    obj = engine.Obj(entity)
    steering = obj.getComponent("steering")
    level = engine.Obj(entity).getAncestorOfType(engine.classRecord("Coordinator")) if steering else None
    if not steering or not level:
        return _enumerator("ActionStatus", "AS_InvalidHandle")
    frameTime = engine.classRecord("getFrameTimeSeconds")((level, "master"))
    engine.Obj(steering).updateWander(frameTime, 1.0)
    return _enumerator("ActionStatus", "AS_InProgress")


def buildWander(library):
    lib = engine.Obj(library)
    root = lib.BTCreateSequence()
    lib.BTAddChild(root, lib.BTCreateActionR(wanderStep))
    lib.addBehaviorTree(TREE_NAME, root)
    from BehaviorLib import Creature
    Creature.build(library)
