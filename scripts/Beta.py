"""The game's first playable level (a stub until the game's content lands):
one map, "beta"."""


def build(level):
    level.loadMap("beta")
