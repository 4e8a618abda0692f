"""A level whose script fails halfway."""

import engine


def build(level):
    engine.entity(level, "HalfBuilt")
    raise RuntimeError("the level script is broken")
