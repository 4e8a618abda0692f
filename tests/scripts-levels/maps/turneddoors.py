"""Hinged doors as a level script lays them, each turned by its own yaw about
+y, in a row along x six units apart, in a map 40 units wide around the
origin. The door tests keep the same table."""

import math

import _Kivra

import engine
from objects import Doors

# (name, x, yaw)
DOORS = [
    ("door0", -12.0, 0.0),
    ("door90", -6.0, math.pi / 2.0),
    ("doorMinus45", 0.0, -math.pi / 4.0),
    ("door180", 6.0, math.pi),
    ("door30", 12.0, math.pi / 6.0),
]


def build(root):
    engine.Obj(root.getComponent("transform")).setScale(_Kivra.Vec4(40.0, 10.0, 40.0, 0.0))
    for name, x, yaw in DOORS:
        Doors.HingedDoor(root, name, (x, 1.2, 0.0), yaw=yaw)
