"""The developer console's entity: the "console" component and the four
children it draws with. The component shrinks the quads and hides the texts
while the console is closed, and sizes the quads, fills and places the log
pane ("EntText") and sets the entry line ("EntText2") while it is open; the
places below keep the quads and the entry line along the top of the window
whatever its size.

The console opens with the key left of 1 (`) when GlobalConfigSystem's
consoleEnabled is set (see serialization.py)."""

import _Kivra

from engine import addComponent, entity

FONT = "smartestfont"
SCREEN_LAYER = 5  # SceneGraph.Layer SCREEN
H_LEFT = 0
V_TOP = 2
WCS_NORMALIZED = 1
WCS_PERCENT = 3

# Depth in the screen pass: the texts lie in front of the quads.
QUAD_DEPTH = 0.5
TEXT_DEPTH = 0.1

LOG_LINE_HEIGHT = 0.024   # 20 lines fill the log quad, half the window's width tall
ENTRY_LINE_HEIGHT = 0.018
LOG_HEIGHT = 0.5          # the log quad's height (the component sets its scale)


def _placed(parent, name, x, y, depth, wcsY=WCS_PERCENT):
    """A child with a transform kept at (x, y) of the window, anchored at its top left."""
    child = entity(parent, name)
    transform = addComponent(child, "transform", "TransformComponent")
    transform.setPosition(_Kivra.Vec4(0.0, 0.0, depth, 1.0))
    transform.setScale(_Kivra.Vec4(0.0, 0.0, 0.0, 0.0))
    transform.onLoadComplete()
    helper = addComponent(child, "screenSpaceHelper", "ScreenSpaceHelperComponent")
    helper.setWindowCoordinateSystemX(WCS_PERCENT)
    helper.setWindowCoordinateSystemY(wcsY)
    helper.setWindowPosition(_Kivra.Vec4(x, y, depth, 0.0))
    return child


def _quad(parent, name, y, wcsY):
    child = _placed(parent, name, 0.0, y, QUAD_DEPTH, wcsY)
    quad = addComponent(child, "graphics2", "QuadComponent2")
    quad.setTexture("black.dds")
    quad.setLayer(SCREEN_LAYER)
    quad.setHorizontalAnchorPoint(H_LEFT)
    quad.setVerticalAnchorPoint(V_TOP)
    quad.onLoadComplete()
    return child


def _text(parent, name, lineHeight):
    child = entity(parent, name)
    transform = addComponent(child, "transform", "TransformComponent")
    transform.setPosition(_Kivra.Vec4(0.0, 0.0, TEXT_DEPTH, 1.0))
    transform.setScale(_Kivra.Vec4(1.0, 1.0, 1.0, 0.0))
    transform.onLoadComplete()
    text = addComponent(child, "graphics2", "TextComponent2")
    text.setFontName(FONT)
    text.setLineHeight(lineHeight)
    text.setLayer(SCREEN_LAYER)
    text.setHorizontalAnchorPoint(H_LEFT)
    text.setVerticalAnchorPoint(V_TOP)
    text.setVisible(False)
    text.onLoadComplete()
    return child


def Console(parent, name=""):
    """The "Console" entity under the level `parent`; answers [its handle]."""
    console = entity(parent, name or "Console")
    component = addComponent(console, "console", "ConsoleComponent")
    # The log pane's quad from the top edge down; the entry line's quad just
    # below it (a negative normalised y counts from the top).
    _quad(console, "EntQuad", 1.0, WCS_PERCENT)
    _quad(console, "EntQuad2", -LOG_HEIGHT, WCS_NORMALIZED)
    # The console places the log pane itself; the entry line sits on its quad.
    _text(console, "EntText", LOG_LINE_HEIGHT)
    entry = _text(console, "EntText2", ENTRY_LINE_HEIGHT)
    helper = addComponent(entry, "screenSpaceHelper", "ScreenSpaceHelperComponent")
    helper.setWindowCoordinateSystemX(WCS_PERCENT)
    helper.setWindowCoordinateSystemY(WCS_NORMALIZED)
    helper.setWindowPosition(_Kivra.Vec4(0.005, -LOG_HEIGHT, TEXT_DEPTH, 0.0))
    component.onLoadComplete()
    return [console.handle]
