"""A level whose build queues a change to LevelB and then asks for a frame of
the game loop, and one of its own level, from inside its own load."""

import _Kivra

import engine
from _tracing import traced

_getSystem = _Kivra._ReflectionInstance().get("getSystem")


def build(level):
    component = traced(level, "player", "Nested")
    loop = engine.Obj(_getSystem(["GameLoopSystem"]))
    loop.queueLoadLevel("LevelB")
    loop.doFrame()
    engine.Obj(level).doFrame()
    component.note("built Nested")
