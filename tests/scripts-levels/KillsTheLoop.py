"""A level whose build murders the game loop itself and asks for the
cremation at once, in the middle of the frame that is loading it."""

import _Kivra

import engine
from _tracing import traced

_reflection = _Kivra._ReflectionInstance()
_getSystem = _reflection.get("getSystem")
_cremate = _reflection.get("cremateDeadObjects")


def build(level):
    component = traced(level, "player", "Killer")
    loop = engine.Obj(_getSystem(["GameLoopSystem"]))
    loop.murder()
    _cremate([])
    component.note("loop after cremation: %s" % ("alive" if loop else "gone"))
