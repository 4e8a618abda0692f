"""A level that, while it is being built, asks the game loop to change on to
LevelC."""

import _Kivra

import engine
from _tracing import traced

_getSystem = _Kivra._ReflectionInstance().get("getSystem")


def build(level):
    traced(level, "player", "Chain").note("built Chain")
    engine.Obj(_getSystem(["GameLoopSystem"])).queueLoadLevel("LevelC")
