"""A level with one traced player component, "C"."""

from _tracing import traced


def build(level):
    traced(level, "player", "C").note("built C")
