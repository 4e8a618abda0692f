"""The end of the game: the player's body queues this level once the picture
has dissolved into white after the credits trigger. The credits come up on a
black screen one line after another; a while after the last one the game
ends exactly as the pause menu's "Quit" ends it (MenuComponent.quitGame)."""

import _Kivra

from engine import Obj, addComponent, entity
from objects import Menus

# The lines, top to bottom: (text, line height). The first is the title.
LINES = (
    ("N O C T Y R", 0.09),
    ("Thank you for playing", 0.045),
    ("A game in the dark, made on the Kivra engine", 0.03),
    ("Engine, renderer and physics: the Kivra team", 0.03),
    ("Levels, creatures and sound: the Noctyr team", 0.03),
)
# Seconds between two lines coming up, and how long the whole list stays
# before the game ends.
LINE_SECONDS = 0.8
HOLD_SECONDS = 4.0


def _show(component):
    return lambda ownEntity: component.setVisible(True)


def build(level):
    camera = entity(level, "Camera")
    addComponent(camera, "transform", "TransformComponent").onLoadComplete()
    addComponent(camera, "viewer", "ViewerComponent")
    Obj(level.getManager("graphics2")).pushCamera(camera)

    credits = entity(level, "Credits")
    shown = []
    y = 0.44
    for index, (words, height) in enumerate(LINES):
        line = Menus.text(credits, "Line%d" % index, words, (0.5, y, 0.4), height)
        text = Obj(Obj(line).getComponent("graphics2"))
        text.setVisible(False)
        shown.append(_show(text))
        y -= height + (0.05 if index == 0 else 0.03)

    # The pause menu's own way out of the game, on an entity of its own: a
    # menu's child entities are its items.
    ending = entity(level, "TheEnd")
    menu = addComponent(ending, "menu", "MenuComponent")
    menu.onLoadComplete()
    sequence = addComponent(ending, "scriptedSequence", "ScriptedSequenceComponent")
    sequence.setEventList(shown + [lambda ownEntity: menu.quitGame()])
    sequence.setEventTimeList([LINE_SECONDS] * (len(shown) - 1) + [HOLD_SECONDS])
    sequence.onLoadComplete()
    sequence.beginSequence()
