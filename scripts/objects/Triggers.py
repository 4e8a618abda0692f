"""Functions the game code calls at moments of play.

tutorialFourCreate(player) runs when the player picks up the first spare
battery: it shows how to load one into the flashlight, for a while."""

from engine import Obj
from objects import Tutorial

TUTORIAL_FOUR = "Press R to load a spare battery into the flashlight"
# Long enough to read it twice; it then leaves the screen by itself.
TUTORIAL_FOUR_SECONDS = 6.0


def _level(obj):
    """The level (Coordinator) that holds `obj`, or None."""
    while obj:
        record = obj._getType()
        if record is not None and record.name == "Coordinator":
            return obj
        obj = Obj(obj).getParent()
    return None


def tutorialFourCreate(player):
    level = _level(Obj(player).handle)
    if level is None:
        return
    level = Obj(level)
    if level.getChild("TutorialFour"):
        return
    Tutorial.text(level, "TutorialFour", TUTORIAL_FOUR, TUTORIAL_FOUR_SECONDS,
                  place=(0.5, 0.22), lineHeight=0.035)
