"""A slide show: Page Down and Page Up step through the slides, B on the
last slide goes on to the title screen."""

import _Kivra

from engine import Obj, addComponent, entity
from objects import Menus

SLIDES = ["slide1.dds", "slide2.dds", "slide3.dds"]
NEXT_LEVEL = "Title"


def build(level):
    camera = entity(level, "Camera")
    addComponent(camera, "transform", "TransformComponent").onLoadComplete()
    addComponent(camera, "viewer", "ViewerComponent")
    Obj(level.getManager("graphics2")).pushCamera(camera)

    # The show has no manager key of its own: one without per-frame work.
    level.addNullManager("slideShow")
    slides = Menus.picture(level, "Slides", SLIDES[0], (0.5, 0.3, 0.5), (0.8, 0.45))
    Menus.text(level, "Hint", "Page Down: next   Page Up: back   B on the last slide: go on", (0.5, 0.035, 0.4),
               0.025)
    show = addComponent(slides, "slideShow", "AlphaHack")
    show.setSlideList(SLIDES)
    show.setNextLevel(NEXT_LEVEL)
    show.onLoadComplete()
