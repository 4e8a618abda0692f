"""The map of the level Beta: a box 100 units wide around the origin, with
one room in it: a stone floor, four brick walls, pillars and crates, and the
camera at the south wall looking north into the room. The walls, pillars and
crates are solid: each has an immovable body that stops the player."""

import _Kivra

import engine
from engine import Obj, addComponent, entity
from objects.GameObjects import staticBody

# Object groups (ObjectGroupComponent.Group) and scene layers (SceneGraph.Layer).
WALL, FLOOR = 1, 3
WORLD, WORLD_UNCONDITIONAL = 0, 1
BV_BOX, BV_WALL = 1, 3  # BoundingVolume VolumeType

ROOM = 20.0  # the room's inner width and depth
WALL_HEIGHT = 4.0
# Thick walls: a step that carries the player's middle past a wall's middle
# pushes it out on the far side. A sprint covers about 1.3 units in a frame of
# 1/10 s; these walls hold up to 1.5. Only their inner faces are ever seen.
WALL_THICKNESS = 2.0


def Vec4(x, y, z, w=0.0):
    return _Kivra.Vec4(float(x), float(y), float(z), float(w))


def _placed(parent, name, position, scale):
    thing = entity(parent, name)
    transform = addComponent(thing, "transform", "TransformComponent")
    transform.setPosition(Vec4(position[0], position[1], position[2], 1.0))
    transform.setScale(Vec4(*scale))
    transform.onLoadComplete()
    return thing


def _member(parent, name, group, position, scale):
    """A box of an object group: the group's drawer draws it."""
    box = _placed(parent, name, position, scale)
    addComponent(box, "objectGroup", "ObjectGroupComponent").setGroup(group)
    return box


def _wall(parent, name, position, scale):
    """A wall of the room: a box of the wall group with a wall volume of its
    size and a wall body. The drawn box stands on its position while the
    volume is centred on it: it reaches below the floor and halfway up the
    wall, which meets the player's volume (centred on its feet) all the same."""
    wall = _member(parent, name, WALL, position, scale)
    volume = addComponent(wall, "boundingVolume", "BoundingVolume")
    volume.setVolumeType(BV_WALL)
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
    graphics.setLayer(WORLD_UNCONDITIONAL)
    graphics.onLoadComplete()


def _model(parent, name, meshName, textureName, position, scale):
    """A solid model that culling finds through its bounding volume."""
    thing = _placed(parent, name, position, scale)
    graphics = addComponent(thing, "graphics2", "ModelGraphicsComponent2")
    graphics.setMeshName(meshName)
    graphics.setTextureName(textureName)
    graphics.setLayer(WORLD)
    graphics.onLoadComplete()
    volume = addComponent(thing, "boundingVolume", "BoundingVolume")
    volume.setVolumeType(BV_BOX)
    volume.setHitBox(Vec4(*scale))
    staticBody(thing)
    return thing


def build(root):
    transform = engine.Obj(root.getComponent("transform"))
    transform.setScale(_Kivra.Vec4(100.0, 100.0, 100.0, 0.0))

    # The partitioning and path grids, floor and ceiling come with the
    # map's data, sized to this extent once the map is built.
    half = ROOM / 2
    _member(root, "floor", FLOOR, (0.0, -0.5, 0.0), (ROOM + 2 * WALL_THICKNESS, 0.5, ROOM + 2 * WALL_THICKNESS))
    side = half + WALL_THICKNESS / 2
    _wall(root, "northWall", (0.0, 0.0, side), (ROOM + 2 * WALL_THICKNESS, WALL_HEIGHT, WALL_THICKNESS))
    _wall(root, "southWall", (0.0, 0.0, -side), (ROOM + 2 * WALL_THICKNESS, WALL_HEIGHT, WALL_THICKNESS))
    _wall(root, "eastWall", (side, 0.0, 0.0), (WALL_THICKNESS, WALL_HEIGHT, ROOM))
    _wall(root, "westWall", (-side, 0.0, 0.0), (WALL_THICKNESS, WALL_HEIGHT, ROOM))
    _boxes(root, "floorDrawer", FLOOR, "betaFloor.dds", 2.0)
    _boxes(root, "wallDrawer", WALL, "betaWall.dds", 2.0)

    for i, (x, z) in enumerate(((-5.0, 2.0), (5.0, 2.0), (-5.0, 7.0), (5.0, 7.0))):
        _model(root, "pillar%d" % i, "betaPillar", "betaPillar.dds", (x, WALL_HEIGHT / 2, z), (1.0, WALL_HEIGHT, 1.0))
    for i, (x, z, size) in enumerate(((-1.5, 4.0, 1.0), (-0.3, 4.3, 0.8), (1.2, 3.5, 1.2), (-1.0, 4.1, 0.6))):
        y = size / 2 if i < 3 else 1.0 + size / 2
        _model(root, "crate%d" % i, "betaCrate", "betaCrate.dds", (x, y, z), (size, size, size))
