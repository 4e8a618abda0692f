"""Functions the game code calls at moments of play.

tutorialFourCreate(player) runs when the player picks up the first spare
battery: it shows how to load one into the flashlight, for a while."""

import _Kivra

from engine import Obj, addComponent, entity

SCREEN = 5  # SceneGraph.Layer
WCS_PERCENT = 3  # WindowCoordinateSystem
H_MIDDLE, V_MIDDLE = 1, 1
T_CENTER = 1  # TextComponent2.TextAlign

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


def _tutorialText(level, name, text):
    """A line of text in the lower middle of the screen."""
    prompt = entity(level, name)
    transform = addComponent(prompt, "transform", "TransformComponent")
    transform.setScale(_Kivra.Vec4(1.0, 1.0, 1.0, 0.0))
    transform.onLoadComplete()
    graphics = addComponent(prompt, "graphics2", "TextComponent2")
    graphics.setFontName("smartestfont")
    graphics.setLineHeight(0.035)
    graphics.setText(text)
    graphics.setLayer(SCREEN)
    # A line anchored in its middle shows only when it is also centred.
    graphics.setHorizontalAlignment(T_CENTER)
    graphics.setHorizontalAnchorPoint(H_MIDDLE)
    graphics.setVerticalAnchorPoint(V_MIDDLE)
    graphics.onLoadComplete()
    helper = addComponent(prompt, "screenSpaceHelper", "ScreenSpaceHelperComponent")
    helper.setWindowCoordinateSystemX(WCS_PERCENT)
    helper.setWindowCoordinateSystemY(WCS_PERCENT)
    helper.setWindowPosition(_Kivra.Vec4(0.5, 0.22, 0.0, 0.0))
    addComponent(prompt, "tutorial", "TutorialComponent").setLifetime(TUTORIAL_FOUR_SECONDS)
    return prompt


def tutorialFourCreate(player):
    level = _level(Obj(player).handle)
    if level is None:
        return
    level = Obj(level)
    if level.getChild("TutorialFour"):
        return
    _tutorialText(level, "TutorialFour", TUTORIAL_FOUR)
