"""The game's first playable level: one map, "beta", a room seen from the
camera at its south wall."""

import _Kivra

from engine import Obj, addComponent, entity

# The room is lit by its ambient light alone until it gets lamps.
SCENE_AMBIENT = 4.0


def build(level):
    level.loadMap("beta")
    camera = entity(level, "Camera")
    transform = addComponent(camera, "transform", "TransformComponent")
    transform.setPosition(_Kivra.Vec4(0.0, 1.7, -9.0, 1.0))
    transform.onLoadComplete()
    addComponent(camera, "viewer", "ViewerComponent")
    graphics = Obj(level.getManager("graphics2"))
    graphics.setSceneAmbient(SCENE_AMBIENT)
    graphics.pushCamera(camera)
