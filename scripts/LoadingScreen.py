"""The level the game shows for two frames while it changes levels: the
misty picture of the title screen with "Loading" and the name of the level
on the way across it.

It is built fresh for every change and thrown away with the old level, so
it stays light: one camera, one picture, two lines of text, all of them
drawn from what the game has loaded already.
"""

import _Kivra

import engine
from engine import Obj, addComponent, entity
from objects import Menus

_getSystem = _Kivra._ReflectionInstance().get("getSystem")

LOADING = "Loading..."


def _nextLevel():
    """The name of the level being loaded, or an empty text."""
    loop = _getSystem(["GameLoopSystem"])
    return engine.Obj(loop).getQueuedLevel() if loop else ""


def build(level):
    camera = entity(level, "Camera")
    addComponent(camera, "transform", "TransformComponent").onLoadComplete()
    addComponent(camera, "viewer", "ViewerComponent")
    Obj(level.getManager("graphics2")).pushCamera(camera)

    # Tall enough for any window's shape (the screen is as high as the
    # window's height over its width).
    Menus.picture(level, "Backdrop", "loading.dds", (0.5, 0.5, 0.9), (1.0, 1.0))
    Menus.text(level, "Loading", LOADING, (0.5, 0.30, 0.5), 0.06)
    name = _nextLevel()
    if name:
        Menus.text(level, "LevelName", name, (0.5, 0.22, 0.5), 0.04)
