"""A level for the console tests: the game's "Console" entity, a map "room"
(whose main path grid comes with the map's data), and a "Player" standing
in it."""

import _Kivra

import engine
from objects import Console


def build(level):
    Console.Console(level, "Console")
    level.loadMap("room")
    player = engine.entity(level, "Player")
    transform = engine.addComponent(player, "transform", "TransformComponent")
    transform.setPosition(_Kivra.Vec4(2.3, 0.0, -3.6, 1.0))
    transform.onLoadComplete()
