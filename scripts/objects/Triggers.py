"""Functions the game code calls at moments of play.

tutorialFourCreate(player) runs when the player picks up the first spare
battery: it shows how to load one into the flashlight, for a while."""

from engine import levelOf
from objects import Tutorial

TUTORIAL_FOUR = "Press R to load a spare battery into the flashlight"
# Long enough to read it twice; it then leaves the screen by itself.
TUTORIAL_FOUR_SECONDS = 6.0


def tutorialFourCreate(player):
    level = levelOf(player)
    if level is None:
        return
    if level.getChild("TutorialFour"):
        return
    Tutorial.text(level, "TutorialFour", TUTORIAL_FOUR, TUTORIAL_FOUR_SECONDS,
                  place=(0.5, 0.22), lineHeight=0.035)
