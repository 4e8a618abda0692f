"""A level for the console tests: the game's "Console" entity, a map "room"
with a main path grid, and a "Player" standing in it."""

import _Kivra

import engine
from objects import Console


def build(level):
    Console.Console(level, "Console")
    root = engine.Obj(level.loadMap("room"))
    grid = engine.entity(root, ".MapData_mainPathGrid")
    transform = engine.addComponent(grid, "transform", "TransformComponent")
    transform.setScale(_Kivra.Vec4(20.0, 1.0, 20.0, 0.0))
    transform.onLoadComplete()
    engine.addComponent(grid, "grid", "SquareGrid").onLoadComplete()
    player = engine.entity(level, "Player")
    transform = engine.addComponent(player, "transform", "TransformComponent")
    transform.setPosition(_Kivra.Vec4(2.3, 0.0, -3.6, 1.0))
    transform.onLoadComplete()
