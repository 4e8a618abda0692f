"""The developer console's entity: the "console" component and the four
children it draws with. The component shrinks the quads and hides the texts
while the console is closed, and sizes the quads, fills and places the log
pane ("EntText") and sets the entry line ("EntText2") while it is open; the
entry line is kept below the log pane whatever the window's size.

The console opens with the key left of 1 (`) when GlobalConfigSystem's
consoleEnabled is set (see serialization.py)."""

from engine import (
    HorizontalAnchor, Layer, Vec4, VerticalAnchor, WindowCoordinateSystem, addComponent, entity,
    placed)

FONT = "smartestfont"

# Depth in the screen pass: the texts lie in front of the quads.
QUAD_DEPTH = 0.5
TEXT_DEPTH = 0.1

LOG_LINE_HEIGHT = 0.024   # 20 lines fill the log quad, half the window's width tall
ENTRY_LINE_HEIGHT = 0.018
LOG_HEIGHT = 0.5          # the log quad's height (the component sets its scale)


def _quad(parent, name):
    """One of the quads behind the text: a transform, which the component
    scales. No picture is drawn on it yet: the screen pass shows a textured
    quad's alpha but not its colours, so a dark backing would come out white
    and hide the white text."""
    child = placed(parent, name, (0.0, 0.0, QUAD_DEPTH), (0.0, 0.0, 0.0))
    return child


def _text(parent, name, lineHeight):
    child = placed(parent, name, (0.0, 0.0, TEXT_DEPTH), (1.0, 1.0, 1.0))
    text = addComponent(child, "graphics2", "TextComponent2")
    text.setFontName(FONT)
    text.setLineHeight(lineHeight)
    text.setLayer(Layer.SCREEN)
    text.setHorizontalAnchorPoint(HorizontalAnchor.H_LEFT)
    text.setVerticalAnchorPoint(VerticalAnchor.V_TOP)
    text.setVisible(False)
    text.onLoadComplete()
    return child


def Console(parent, name=""):
    """The "Console" entity under the level `parent`; answers [its handle]."""
    console = entity(parent, name or "Console")
    component = addComponent(console, "console", "ConsoleComponent")
    _quad(console, "EntQuad")
    _quad(console, "EntQuad2")
    # The console places the log pane itself; the entry line sits on its quad.
    _text(console, "EntText", LOG_LINE_HEIGHT)
    entry = _text(console, "EntText2", ENTRY_LINE_HEIGHT)
    helper = addComponent(entry, "screenSpaceHelper", "ScreenSpaceHelperComponent")
    helper.setWindowCoordinateSystemX(WindowCoordinateSystem.WCS_PERCENT)
    helper.setWindowCoordinateSystemY(WindowCoordinateSystem.WCS_NORMALIZED)
    helper.setWindowPosition(Vec4(0.005, -LOG_HEIGHT, TEXT_DEPTH, 0.0))
    component.onLoadComplete()
    return [console.handle]
