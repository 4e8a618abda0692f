"""The title screen: the store room in the dark, lit only by a flashlight,
the game's name, and a blinking "press any key". A key plays the shadow's
cry, stops the music and turns the light red; two seconds later the next
level (levelName) takes over, faded to black.

The title entity "TitleScreen" carries the title screen's component (under
"director"), the blinking text and the camera; its sibling "TitleMusic"
plays the music; the light is "MenuFlash/flashlight" under the map."""

from engine import HorizontalAnchor, Layer, Obj, TextAlign, VerticalAnchor, addComponent, entity, placed
from objects import Lights, Menus

# Where the title leads: the game, whose player fades the dissolve out.
NEXT_LEVEL = "Beta"
# The flashlight starts a pale yellow (blue below 0, which the transition
# raises to 0 while it reddens the light).
FLASH_COLOUR = (2.4, 2.2, -0.4)


def _camera(parent):
    camera = placed(parent, "camera", (0.0, 1.6, -9.0))
    addComponent(camera, "viewer", "ViewerComponent")
    return camera


def _music(level):
    music = placed(level, "TitleMusic", (0.0, 1.6, -9.0))
    sound = addComponent(music, "sound", "SoundComponent")
    sound.addMusic("TitleMusic")
    sound.addSoundEffect("ShadowDie")
    sound.onLoadComplete()


def build(level):
    root = Obj(level.loadMap("beta"))
    flash = entity(root, "MenuFlash")
    Lights.light(flash, "flashlight", (0.4, 1.4, -8.5), 16.0, colour=FLASH_COLOUR, direction=(-0.1, -0.25, 1.0),
                 outerAngle=0.45, innerAngle=0.2, shadows=True)
    graphics = Obj(level.getManager("graphics2"))
    graphics.setSceneAmbient(0.2)

    _music(level)
    Menus.text(level, "Name", "N O C T Y R", (0.5, 0.42, 0.4), 0.09)
    Menus.picture(level, "Band", "title.dds", (0.5, 0.09, 0.5), (1.0, 0.07))

    title = placed(level, "TitleScreen", (0.5, 0.06, 0.4))
    text = addComponent(title, "graphics2", "TextComponent2")
    text.setFontName(Menus.FONT)
    text.setLineHeight(0.035)
    text.setHorizontalAlignment(TextAlign.T_CENTER)
    text.setHorizontalAnchorPoint(HorizontalAnchor.H_MIDDLE)
    text.setVerticalAnchorPoint(VerticalAnchor.V_MIDDLE)
    text.setText("press any key")
    text.setLayer(Layer.SCREEN)
    text.onLoadComplete()
    _camera(title)
    director = addComponent(title, "director", "MainMenuComponent")
    director.setLevelName(NEXT_LEVEL)
    director.onLoadComplete()
