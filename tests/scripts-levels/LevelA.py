"""A level with one traced player component, "A"."""

from _tracing import traced


def build(level):
    traced(level, "player", "A").note("built A")
