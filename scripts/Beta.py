"""The game's first playable level: one map, "beta" (its route is told at
the top of maps/beta.py). The player starts in the store room by its south
wall, lit by three lamps (a spot over the crates that casts shadows, a warm
and a cold sphere light), with the level's title on the screen, which names
each room as the player walks into it. A flashlight lies on a crate with a
spare battery beside it; the HUD counts the spares. A hinged door leads
east into a corridor, a sliding door at its end into the dark cellar, where
a light switch and the creature wait; the way out beyond the cellar ends
the game.
Prompts at the bottom of the screen teach the keys as the player goes."""

from engine import (
    Layer, Obj, Vec4, VerticalAnchor, VolumeType, WindowCoordinateSystem, addComponent, entity, levelOf, placed)
import maps.beta as layout
from objects import Console, Creature, DevBars, Doors, Lights, Menus, PathGrid, Pickups, Player, Switches, Tutorial
from objects import World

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


# The title names the room the player is in: the room whose floor the
# player's feet stand on, as (name, x from, x to, z from, z to, words). The
# floors meet in the middle of each doorway and leave no gap, so however far
# a frame carries the player, the feet stand in one of them. (A band across
# each doorway that named the room as the player crossed it would be missed
# by a frame's step longer than the band is deep, leaving the last name.)
ROOMS = [
    ("storeRoomName", -10.0, 11.0, -10.0, 10.0, "Beta - the store room"),
    ("corridorName", 11.0, 21.0, 5.8, 8.2, "Beta - the corridor"),
    # With the doorway out and the passage beyond it.
    ("cellarName", 21.0, 43.0, -1.0, 15.0, "Beta - the cellar"),
]


def _title(level):
    """The level's name at the top left of the screen, with the room the
    player starts in."""
    title = entity(level, "Title")
    transform = addComponent(title, "transform", "TransformComponent")
    transform.setScale(Vec4(1.0, 1.0, 1.0, 0.0))
    transform.onLoadComplete()
    text = addComponent(title, "graphics2", "TextComponent2")
    text.setFontName("smartestfont")
    text.setLineHeight(0.05)
    text.setText(ROOMS[0][5])
    text.setLayer(Layer.SCREEN)
    text.setVerticalAnchorPoint(VerticalAnchor.V_TOP)
    text.onLoadComplete()
    helper = addComponent(title, "screenSpaceHelper", "ScreenSpaceHelperComponent")
    helper.setWindowCoordinateSystemX(WindowCoordinateSystem.WCS_PERCENT)
    helper.setWindowCoordinateSystemY(WindowCoordinateSystem.WCS_PERCENT)
    helper.setWindowPosition(Vec4(0.03, 0.9, 0.0, 0.0))


def _nameRoom(body, floorEntity, floor):
    """A room's trigger, which fires in every frame the player's volume
    reaches into the room: the title says the room's words while the
    player's feet stand on its floor (set only when it says something else).
    Near a doorway the volume reaches into both rooms, and only the one the
    feet are in names itself."""
    x0, x1, z0, z1, words = floor
    player = Obj(body).getParent() if body else None
    transform = Obj(player).getComponent("transform") if player else None
    if not transform:
        return
    feet = Obj(transform).getPosition()
    if not (x0 <= feet.x < x1 and z0 <= feet.z < z1):
        return
    level = levelOf(floorEntity)
    title = Obj(level.getDescendantByPath("Title/graphics2")) if level else None
    if title and title.getText() != words:
        title.setText(words)


def _roomNames(root):
    for name, x0, x1, z0, z1, words in ROOMS:
        size = (x1 - x0, 2.0, z1 - z0)
        floor = placed(root, name, ((x0 + x1) / 2, 1.0, (z0 + z1) / 2), size)
        volume = addComponent(floor, "boundingVolume", "BoundingVolume")
        volume.setVolumeType(VolumeType.BV_BOX)
        volume.setHitBox(Vec4(*size))
        volume.setTriggerFunc(lambda body, this, floor=(x0, x1, z0, z1, words): _nameRoom(body, this, floor))


def _pickups(root):
    """The flashlight on a crate, a spare battery on the crate beside it,
    one on the corridor's floor and one in the cellar's far corner: the
    deeper in, the darker, and the more the flashlight's charge counts."""
    Pickups.Flashlight(root, "Flashlight", (-1.5, 1.06, 4.0))
    Pickups.Battery(root, "Battery0", (1.2, 1.31, 3.5))
    Pickups.Battery(root, "Battery1", (15.0, 0.11, 6.2))
    Pickups.Battery(root, "Battery2", (36.5, 0.11, 0.0))


# Where the doors stand, and what each blocks while it is shut.
STORE_DOOR = (11.0, 1.2, 7.0)
CELLAR_DOOR = (21.0, 1.5, 7.0)


def _doors(root):
    """The hinged door in the store room's east doorway, opened by hand;
    the sliding door at the corridor's end, which opens as the player walks
    up to it."""
    Doors.HingedDoor(root, "storeDoor", STORE_DOOR)
    # Turned a quarter about +y, its track runs along the doorway (along
    # -z): it slides south into the wall.
    Doors.SlidingDoor(root, "cellarDoor", CELLAR_DOOR, yaw=1.5707963)
    Doors.DoorSensor(root, "cellarDoorSensor", (18.7, 1.0, 7.0), (2.6, 2.0, 2.4), "cellarDoor")


def _cellarLights(root):
    """The cellar is dark until its switch turns the lamp on; switched on a
    third time, two more lamps in the corners wake."""
    Switches.LightSwitch(root, "lightSwitch", (22.05, 1.4, 9.3))
    Switches.switchedLamp(root, (30.0, 3.6, 7.0), 11.0, (0.75, 0.8, 0.65))
    Switches.groupLamp(root, "cellarLamp0", (24.0, 3.0, 13.5), 6.0, (0.7, 0.2, 0.15))
    Switches.groupLamp(root, "cellarLamp1", (36.5, 3.0, 0.5), 6.0, (0.7, 0.2, 0.15))


def _creature(root):
    """The creature in the cellar. Its paths keep clear of the walls, and
    the walls and shut doors hide the player from it."""
    PathGrid.markSolids(root, layout.SOLIDS)
    doors = [("storeDoor", layout.STORE_DOORWAY), ("cellarDoor", layout.CELLAR_DOORWAY)]
    Creature.Creature(root, "Creature", (33.0, 10.0), solids=layout.SOLIDS, doors=doors)


def _prompts(level, root):
    """The tutorial: the keys to walk with at the start, then each key as
    the player first needs it, waiting where that happens."""
    Tutorial.show(level, "W A S D: walk    mouse: look    Shift: run    Ctrl: crouch", 8.0)
    Tutorial.waitingPrompt(root, "flashlightPrompt", (0.0, 1.0, 1.5), (6.0, 2.0, 1.5),
                           "Look at the flashlight and press E to take it    F: light on, off", 8.0)
    Tutorial.waitingPrompt(root, "doorPrompt", (8.5, 1.0, 7.0), (2.4, 2.0, 3.0),
                           "E opens the door    hold Q or C: lean around a corner", 8.0)
    Tutorial.waitingPrompt(root, "corridorPrompt", (13.5, 1.0, 7.0), (2.0, 2.0, 2.4),
                           "Keep the light on in the dark    Tab: battery", 6.0)
    Tutorial.waitingPrompt(root, "cellarPrompt", (23.5, 1.0, 7.0), (2.0, 2.0, 3.0),
                           "The light switch is on the wall to your left", 6.0)


def build(level):
    root = Obj(level.loadMap("beta"))
    _lamps(level, root)
    _title(level)
    _roomNames(root)
    player, camera = Player.Player(level, position=(0.0, 0.0, -8.0))
    Player.Hud(level)
    _pickups(root)
    _doors(root)
    _cellarLights(root)
    _creature(root)
    _prompts(level, root)
    Console.Console(level, "Console")
    graphics = Obj(level.getManager("graphics2"))
    graphics.setSceneAmbient(SCENE_AMBIENT)
    graphics.pushCamera(camera)
    World.furnish(level, root)
    # Past the cellar, the way out ends the game.
    World.creditsTrigger(root, "creditsTrigger", (layout.EXIT[0], 1.0, layout.EXIT[1]),
                         (layout.EXIT[2] - 0.5, 2.0, layout.EXIT[3]))
    Menus.pauseMenu(level)
    DevBars.watchDefaults(level, player, camera)
