"""Menus for level scripts: screen-space buttons with labels, and the game's
pause menu.

Screen space is the space of the mouse messages: normalised window units
with (0, 0) at the bottom-left corner, x growing to the right up to 1 and y
growing upwards up to the window's height over its width (0.5625 at 16:9).
Things nearer the viewer have a smaller depth (position z)."""

from engine import (
    HorizontalAnchor, Layer, MenuState, TextAlign, VerticalAnchor, addComponent, entity, placed)

FONT = "smartestfont"


def picture(parent, name, textureName, position, scale):
    """A quad on the screen, centred on `position` (x, y, depth)."""
    thing = placed(parent, name, position, (scale[0], scale[1], 1.0))
    quad = addComponent(thing, "graphics2", "QuadComponent2")
    quad.setTextureName(textureName)
    quad.setLayer(Layer.SCREEN)
    quad.setHorizontalAnchorPoint(HorizontalAnchor.H_MIDDLE)
    quad.setVerticalAnchorPoint(VerticalAnchor.V_MIDDLE)
    quad.onLoadComplete()
    return thing


def text(parent, name, words, position, lineHeight=0.04):
    """A line of text on the screen, centred on `position` (x, y, depth)."""
    # The layout takes every vertical anchor at the height of one line, so a
    # centred line's middle stands one line height above its origin.
    thing = placed(parent, name, (position[0], position[1] - lineHeight, position[2]), (1.0, 1.0, 1.0))
    label = addComponent(thing, "graphics2", "TextComponent2")
    label.setFontName(FONT)
    label.setLineHeight(lineHeight)
    label.setHorizontalAlignment(TextAlign.T_CENTER)
    label.setHorizontalAnchorPoint(HorizontalAnchor.H_MIDDLE)
    label.setVerticalAnchorPoint(VerticalAnchor.V_MIDDLE)
    label.setText(words)
    label.setLayer(Layer.SCREEN)
    label.onLoadComplete()
    return thing


def button(parent, name, words, function, position, scale=(0.22, 0.06)):
    """A button item: its picture, the label "Text" in front of it, and the
    "button" that calls function(buttonHandle) when clicked."""
    item = picture(parent, name, "menuButton.dds", position, scale)
    text(item, "Text", words, (position[0], position[1], position[2] - 0.05))
    widget = addComponent(item, "button", "ButtonComponent")
    widget.setFunction(function)
    widget.onLoadComplete()
    return item


def pointer(level):
    """The mouse pointer, drawn while the cursor is free (menus)."""
    arrow = picture(level, "Pointer", "pointer.dds", (0.0, 0.0, 0.02), (0.016, 0.016))
    addComponent(arrow, "cursor", "CursorComponent")
    return arrow


def pauseMenu(level):
    """The pause menu: Escape shows it over the stopped game; "Resume" closes
    it again, "Quit" ends the game."""
    menuEntity = entity(level, "PauseMenu")
    menu = addComponent(menuEntity, "menu", "PauseMenuComponent")
    centre = 0.5
    picture(menuEntity, "Panel", "title.dds", (centre, 0.28, 0.5), (0.34, 0.3))
    text(menuEntity, "Heading", "Paused", (centre, 0.385, 0.45), 0.05)
    button(menuEntity, "Resume", "Resume", lambda b: menu.toggle(), (centre, 0.30, 0.4))
    button(menuEntity, "Quit", "Quit", lambda b: menu.quitGame(), (centre, 0.21, 0.4))
    menu.onLoadComplete()
    menu.setState(MenuState.MS_HIDDEN)  # hidden until Escape
    pointer(level)
    return menu
