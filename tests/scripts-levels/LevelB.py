"""A level with one traced player component, "B"."""

from _tracing import traced


def build(level):
    traced(level, "player", "B").note("built B")
