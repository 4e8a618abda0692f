"""A map with a trigger by the door and a lamp in the middle of the room."""

import _Kivra

import engine
from _tracing import traced


def build(root):
    engine.Obj(root.getComponent("transform")).setScale(_Kivra.Vec4(20.0, 10.0, 20.0, 0.0))
    traced(root, "trigger", "Door3")
    lamp = traced(root, "player", "Lamp")
    lamp_entity = engine.Obj(lamp.getParent())
    transform = engine.addComponent(lamp_entity, "transform", "TransformComponent")
    transform.setPosition(_Kivra.Vec4(1.0, 2.0, 3.0, 1.0))
