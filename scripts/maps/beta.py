"""The map of the level Beta: a box 100 units wide around the origin with
three spaces and a way out in it, all solid: every wall, pillar and crate
has an immovable body that stops the player (and the creature).

The route, as a player walks it (y is up; the player faces +z, "north", at
the start):

1. The store room: x and z from -10 to 10, lit by three lamps. The player
   starts at (0, 0, -8) by the south wall, facing north into the room.
2. The flashlight lies on the crate at (-1.5, 1.06, 4.0), 12 units ahead;
   a spare battery lies on the crate beside it at (1.2, 1.31, 3.5).
3. The hinged door stands in a doorway of the east wall, at (11, 1.2, 7),
   2.2 wide (z 5.9 to 8.1); Space, E or a click opens it. It turns about
   its own middle: open, it stands across the doorway's middle, and the
   player passes beside it (at z 6.3 or 7.7).
4. Behind it a corridor runs east, x 12 to 20, z 5.8 to 8.2. A spare
   battery lies on its floor at (15, 0.11, 6.2).
5. The sliding door closes the corridor's east end at (21, 1.5, 7); it
   slides open by itself when the player walks up to it (a sensor fills
   the corridor's last 2.6 units, x 17.4 to 20), and Space, E or a click on
   it opens and closes it.
6. The cellar beyond: x 22 to 38, z -1 to 15, dark. The light switch sits
   on its west wall at (22.05, 1.4, 9.3), just left of the sliding door as
   one comes in; it works the cellar's lamp at (30, 3.6, 7). A spare
   battery lies in the far corner at (36.5, 0.11, 0.0).
7. The creature starts in the cellar at (33, 0, 10), wanders there, and
   comes after a player it hears or sees.
8. The way out: a doorway in the middle of the cellar's east wall, at
   (39, 7), opens on a short passage, x 40 to 43. Walking into the passage
   ends the game: the picture whitens and the credits roll.
"""

import engine
from engine import Group, Layer, Obj, Vec4, VolumeType, addComponent, entity, placed, worldModel
from objects import PathGrid
from objects.GameObjects import staticBody

# Object groups (ObjectGroupComponent.Group) and scene layers (SceneGraph.Layer).

ROOM = 20.0  # the room's inner width and depth
WALL_HEIGHT = 4.0
# Thick walls: a step that carries the player's middle past a wall's middle
# pushes it out on the far side. A sprint covers about 1.3 units in a frame of
# 1/10 s; these walls hold up to 1.5. Only their inner faces are ever seen.
WALL_THICKNESS = 2.0


def _member(parent, name, group, position, scale):
    """A box of an object group: the group's drawer draws it."""
    box = placed(parent, name, position, scale)
    addComponent(box, "objectGroup", "ObjectGroupComponent").setGroup(group)
    return box


def _wall(parent, name, position, scale):
    """A wall of the room: a box of the wall group with a wall volume of its
    size and a wall body. The drawn box stands on its position while the
    volume is centred on it: it reaches below the floor and halfway up the
    wall, which meets the player's volume (centred on its feet) all the same."""
    wall = _member(parent, name, Group.WALL, position, scale)
    volume = addComponent(wall, "boundingVolume", "BoundingVolume")
    volume.setVolumeType(VolumeType.BV_WALL)
    volume.setHitBox(Vec4(*scale))
    staticBody(wall, "WallPhysics")
    return wall


def _boxes(parent, name, group, textureName, textureScale):
    """The drawer of every box of one object group."""
    drawer = entity(parent, name)
    graphics = addComponent(drawer, "graphics2", "WorldBasedTCBoxGraphicsComponent")
    graphics.setGroup(group)
    graphics.setTextureName(textureName)
    graphics.setTextureScale(textureScale)
    graphics.setLayer(Layer.WORLD_UNCONDITIONAL)
    graphics.onLoadComplete()


def _model(parent, name, meshName, textureName, position, scale):
    """A solid model that culling finds through its bounding volume."""
    thing = placed(parent, name, position, scale)
    worldModel(thing, meshName, textureName)
    volume = addComponent(thing, "boundingVolume", "BoundingVolume")
    volume.setVolumeType(VolumeType.BV_BOX)
    volume.setHitBox(Vec4(*scale))
    staticBody(thing)
    return thing


# Footprints (x, z, width along x, depth along z) of everything that stands
# on the floor and stops a walker: the creature's paths keep clear of them.
SOLIDS = []

# The doorways: (x, z, width along x, depth along z) of the opening.
STORE_DOORWAY = (11.0, 7.0, WALL_THICKNESS, 2.4)
CELLAR_DOORWAY = (21.0, 7.0, WALL_THICKNESS, 2.4)
# The cellar's inner extent: x 22 to 38, z -1 to 15.
CELLAR = (30.0, 7.0, 16.0, 16.0)
CORRIDOR = (16.0, 7.0, 8.0, 2.4)
EXIT_DOORWAY = (39.0, 7.0, WALL_THICKNESS, 2.4)
# The passage out beyond it, where the credits volume waits.
EXIT = (41.5, 7.0, 3.0, 2.4)


def _solidWall(parent, name, x, z, width, depth):
    """A full-height wall section with its footprint on SOLIDS."""
    SOLIDS.append((x, z, width, depth))
    return _wall(parent, name, (x, 0.0, z), (width, WALL_HEIGHT, depth))


def _lintel(parent, name, doorway):
    """The wall above a doorway, from the top of the door to the ceiling:
    its volume lies above the player's head."""
    x, z, width, depth = doorway
    bottom = 2.6
    _member(parent, name, Group.WALL, (x, bottom, z), (width, WALL_HEIGHT - bottom, depth))


def _split(z0, z1, gap):
    """The two pieces (centre, length) of a wall along z from z0 to z1 with
    the doorway `gap` (centre, length) cut out of it."""
    lo, hi = gap[0] - gap[1] / 2, gap[0] + gap[1] / 2
    return ((z0 + lo) / 2, lo - z0), ((hi + z1) / 2, z1 - hi)


def build(root):
    transform = engine.Obj(root.getComponent("transform"))
    transform.setScale(Vec4(100.0, 100.0, 100.0, 0.0))
    del SOLIDS[:]

    # The partitioning and path grids, floor and ceiling come with the
    # map's data, sized to this extent once the map is built; so is the
    # path search's saturation grid, which the map brings itself.
    PathGrid.saturationGrid(root)
    half = ROOM / 2
    side = half + WALL_THICKNESS / 2
    T = WALL_THICKNESS

    # The store room.
    _member(root, "floor", Group.FLOOR, (0.0, -0.5, 0.0), (ROOM + 2 * T, 0.5, ROOM + 2 * T))
    _solidWall(root, "northWall", 0.0, side, ROOM + 2 * T, T)
    _solidWall(root, "southWall", 0.0, -side, ROOM + 2 * T, T)
    (southZ, southLength), (northZ, northLength) = _split(-half, half, (STORE_DOORWAY[1], STORE_DOORWAY[3]))
    _solidWall(root, "eastWall", side, southZ, T, southLength)
    _solidWall(root, "eastWallNorth", side, northZ, T, northLength)
    _lintel(root, "eastLintel", STORE_DOORWAY)
    _solidWall(root, "westWall", -side, 0.0, T, ROOM)

    # The corridor east to the cellar.
    cx, cz, cw, cd = CORRIDOR
    _member(root, "corridorFloor", Group.FLOOR, (cx, -0.5, cz), (cw, 0.5, cd))
    _solidWall(root, "corridorNorthWall", cx, cz + cd / 2 + T / 2, cw, T)
    _solidWall(root, "corridorSouthWall", cx, cz - cd / 2 - T / 2, cw, T)

    # The cellar.
    kx, kz, kw, kd = CELLAR
    _member(root, "cellarFloor", Group.FLOOR, (kx, -0.5, kz), (kw + 2 * T, 0.5, kd + 2 * T))
    (southZ, southLength), (northZ, northLength) = _split(kz - kd / 2, kz + kd / 2,
                                                          (CELLAR_DOORWAY[1], CELLAR_DOORWAY[3]))
    _solidWall(root, "cellarWestWall", kx - kw / 2 - T / 2, southZ, T, southLength)
    _solidWall(root, "cellarWestWallNorth", kx - kw / 2 - T / 2, northZ, T, northLength)
    _lintel(root, "cellarLintel", CELLAR_DOORWAY)
    (southZ, southLength), (northZ, northLength) = _split(kz - kd / 2, kz + kd / 2,
                                                          (EXIT_DOORWAY[1], EXIT_DOORWAY[3]))
    _solidWall(root, "cellarEastWall", kx + kw / 2 + T / 2, southZ, T, southLength)
    _solidWall(root, "cellarEastWallNorth", kx + kw / 2 + T / 2, northZ, T, northLength)
    _lintel(root, "exitLintel", EXIT_DOORWAY)

    # The passage out, closed at its far end.
    ex, ez, ew, ed = EXIT
    _member(root, "exitFloor", Group.FLOOR, (ex, -0.5, ez), (ew, 0.5, ed))
    _solidWall(root, "exitNorthWall", ex, ez + ed / 2 + T / 2, ew, T)
    _solidWall(root, "exitSouthWall", ex, ez - ed / 2 - T / 2, ew, T)
    _solidWall(root, "exitEndWall", ex + ew / 2 + T / 2, ez, T, ed + 2 * T)
    _solidWall(root, "cellarNorthWall", kx, kz + kd / 2 + T / 2, kw + 2 * T, T)
    _solidWall(root, "cellarSouthWall", kx, kz - kd / 2 - T / 2, kw + 2 * T, T)

    _boxes(root, "floorDrawer", Group.FLOOR, "betaFloor.dds", 2.0)
    _boxes(root, "wallDrawer", Group.WALL, "betaWall.dds", 2.0)

    for i, (x, z) in enumerate(((-5.0, 2.0), (5.0, 2.0), (-5.0, 7.0), (5.0, 7.0))):
        _model(root, "pillar%d" % i, "betaPillar", "betaPillar.dds", (x, WALL_HEIGHT / 2, z), (1.0, WALL_HEIGHT, 1.0))
        SOLIDS.append((x, z, 1.0, 1.0))
    crates = ((-1.5, 4.0, 1.0), (-0.3, 4.3, 0.8), (1.2, 3.5, 1.2), (-1.0, 4.1, 0.6),
              (26.0, 2.5, 1.2), (34.0, 12.0, 1.0), (34.8, 11.6, 0.7))
    for i, (x, z, size) in enumerate(crates):
        y = size / 2 if i != 3 else 1.0 + size / 2
        _model(root, "crate%d" % i, "betaCrate", "betaCrate.dds", (x, y, z), (size, size, size))
        if i != 3:  # the small crate lies on the others
            SOLIDS.append((x, z, size, size))
