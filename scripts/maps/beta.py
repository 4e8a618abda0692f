"""The map of the level Beta: a box 100 units wide around the origin."""

import _Kivra

import engine


def build(root):
    transform = engine.Obj(root.getComponent("transform"))
    transform.setScale(_Kivra.Vec4(100.0, 100.0, 100.0, 0.0))
