"""The tutorial's prompts: one line of text in the lower middle of the
screen that teaches a key and leaves by itself after its lifetime (a
"tutorial" component counts it down while the game runs). A new prompt
takes the place of the one on the screen. Prompts can wait in the map for
the player: a volume that shows its prompt the first time the player walks
into it, and is gone for good after that."""

import _Kivra

from engine import (
    HorizontalAnchor, Layer, Obj, TextAlign, Vec4, VerticalAnchor, VolumeType,
    WindowCoordinateSystem, addComponent, entity, levelOf, placed)

PLACE = (0.5, 0.2)  # percent of the window, above the level's own notes
PREFIX = "TutorialStep"

# Prompts shown so far, per level (object ids are never reused).
_shown = {}


def text(level, name, words, lifetime, place=PLACE, lineHeight=0.03):
    """A centred line of text under the level named `name` that stays for
    `lifetime` seconds of play."""
    prompt = entity(level, name)
    transform = addComponent(prompt, "transform", "TransformComponent")
    transform.setScale(Vec4(1.0, 1.0, 1.0, 0.0))
    transform.onLoadComplete()
    graphics = addComponent(prompt, "graphics2", "TextComponent2")
    graphics.setFontName("smartestfont")
    graphics.setLineHeight(lineHeight)
    graphics.setText(words)
    graphics.setLayer(Layer.SCREEN)
    # A line anchored in its middle shows only when it is also centred.
    graphics.setHorizontalAlignment(TextAlign.T_CENTER)
    graphics.setHorizontalAnchorPoint(HorizontalAnchor.H_MIDDLE)
    graphics.setVerticalAnchorPoint(VerticalAnchor.V_MIDDLE)
    graphics.onLoadComplete()
    helper = addComponent(prompt, "screenSpaceHelper", "ScreenSpaceHelperComponent")
    helper.setWindowCoordinateSystemX(WindowCoordinateSystem.WCS_PERCENT)
    helper.setWindowCoordinateSystemY(WindowCoordinateSystem.WCS_PERCENT)
    helper.setWindowPosition(Vec4(place[0], place[1], 0.0, 0.0))
    addComponent(prompt, "tutorial", "TutorialComponent").setLifetime(float(lifetime))
    return prompt


def show(level, words, lifetime):
    """Shows `words` for `lifetime` seconds in place of the prompt that is
    on the screen."""
    level = Obj(level)
    for child in list(_Kivra.ObjectChildrenView(level.handle).itervalues()):
        name = Obj(child).getName()
        if name.startswith(PREFIX) and not Obj(child).isDying():
            Obj(child).murder()
    count = _shown.get(level.handle, 0) + 1
    _shown[level.handle] = count
    return text(level, "%s%d" % (PREFIX, count), words, lifetime)


def _showFromVolume(volumeEntity, words, lifetime):
    level = levelOf(volumeEntity)
    if level:
        show(level, words, lifetime)


def waitingPrompt(parent, name, position, size, words, lifetime):
    """A box at `position` in the map that shows `words` when the player
    first walks into it."""
    spot = placed(parent, name, position, size)
    volume = addComponent(spot, "boundingVolume", "EventTriggerVolume")
    volume.setVolumeType(VolumeType.BV_BOX)
    volume.setHitBox(Vec4(size[0], size[1], size[2], 0.0))
    volume.setEventFunc(lambda owner, _name: _showFromVolume(owner, words, lifetime))
    volume.setEventEntityNames([name])
    return spot
