"""The game's first playable level: one map, "beta", a room that the player
enters at its south wall, lit by three lamps (a spot over the crates that
casts shadows, a warm and a cold sphere light) and titled on the screen. A
flashlight lies on a crate, spare batteries nearby; the HUD counts them."""

import _Kivra

from engine import Obj, addComponent, entity
from objects import Console, DevBars, Lights, Pickups, Player, World
from objects import Menus

# What the lamps leave dark stays faintly visible.
SCENE_AMBIENT = 1.5


def _lamps(level, root):
    """The lamps, under the map so that its grid finds them. The warm lamp is
    failing; the cold one breathes."""
    Lights.light(root, "crateLamp", (0.0, 3.8, 1.0), 9.0, colour=(1.0, 0.95, 0.8), direction=(0.0, -3.8, 3.0),
                 outerAngle=0.55, innerAngle=0.35, shadows=True)
    warm = Lights.light(root, "warmLamp", (-6.5, 3.0, -4.0), 8.0, colour=(0.9, 0.55, 0.25))
    Lights.flicker(level, warm)
    cold = Lights.light(root, "coldLamp", (6.5, 3.0, 6.0), 9.0, colour=(0.3, 0.45, 0.9))
    Lights.pulse(level, cold, pulseTime=2.5)


def _title(level):
    """The level's name at the top left of the screen."""
    title = entity(level, "Title")
    transform = addComponent(title, "transform", "TransformComponent")
    transform.setScale(_Kivra.Vec4(1.0, 1.0, 1.0, 0.0))
    transform.onLoadComplete()
    text = addComponent(title, "graphics2", "TextComponent2")
    text.setFontName("smartestfont")
    text.setLineHeight(0.05)
    text.setText("Beta - the store room")
    text.setLayer(5)  # SceneGraph.Layer SCREEN
    text.setVerticalAnchorPoint(2)  # V_TOP
    text.onLoadComplete()
    helper = addComponent(title, "screenSpaceHelper", "ScreenSpaceHelperComponent")
    helper.setWindowCoordinateSystemX(3)  # WCS_PERCENT
    helper.setWindowCoordinateSystemY(3)
    helper.setWindowPosition(_Kivra.Vec4(0.03, 0.9, 0.0, 0.0))


def _pickups(root):
    """The flashlight on a crate, spare batteries on another and by the wall."""
    Pickups.Flashlight(root, "Flashlight", (-1.5, 1.06, 4.0))
    Pickups.Battery(root, "Battery0", (1.2, 1.31, 3.5))
    Pickups.Battery(root, "Battery1", (-8.5, 0.11, -6.0))


def build(level):
    root = Obj(level.loadMap("beta"))
    _lamps(level, root)
    _title(level)
    player, camera = Player.Player(level, position=(0.0, 0.0, -8.0))
    Player.Hud(level)
    _pickups(root)
    Console.Console(level, "Console")
    graphics = Obj(level.getManager("graphics2"))
    graphics.setSceneAmbient(SCENE_AMBIENT)
    graphics.pushCamera(camera)
    World.furnish(level, root)
    Menus.pauseMenu(level)
    DevBars.watchDefaults(level, player, camera)
