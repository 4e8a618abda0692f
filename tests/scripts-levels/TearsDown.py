"""A level whose build tries to tear the engine down under the program that
is loading it: the main-loop flag, a shutdown of every system, a second
bootstrap."""

import engine
from _tracing import traced


def build(level):
    component = traced(level, "player", "TearsDown")
    systems = engine.classRecord("SystemSystem")
    systems.setMainLoopRunning([False])
    systems.shutdown([])
    systems.bootstrap([])
    component.note("built TearsDown")
