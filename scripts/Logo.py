"""The logo screen that opens the game: the studio's emblem and name on a
black screen for two seconds (or until a key or a mouse button), then the
game loop changes to "Beta" through the loading screen."""

import _Kivra

from engine import Obj, addComponent, entity
from objects import Menus

WAIT_SECONDS = 2.0


def build(level):
    camera = entity(level, "Camera")
    addComponent(camera, "transform", "TransformComponent").onLoadComplete()
    addComponent(camera, "viewer", "ViewerComponent")
    Obj(level.getManager("graphics2")).pushCamera(camera)

    logo = Menus.picture(level, "Logo", "logo.dds", (0.5, 0.3, 0.5), (0.3, 0.3))
    Menus.text(level, "Studio", "K I V R A", (0.5, 0.1, 0.4), 0.05)
    screen = addComponent(logo, "tvlogo", "TavrinLogoComponent")
    screen.setWaitTime(WAIT_SECONDS)
    screen.onLoadComplete()
