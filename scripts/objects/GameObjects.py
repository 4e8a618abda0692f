"""Object patterns the engine itself asks for by name.

A pattern is called with the parent of the object to build and its name
(empty for "choose your own") and answers a sequence whose item 0 is the new
object's handle."""

import edits
from engine import Group, ProjectionType, Vec4, VolumeType, addComponent, entity, placed



def _follower(parent, name):
    """An entity that its map's data places and sizes: a "transform" and a
    "parentFollower" that keeps it at its offset from the map root."""
    thing = placed(parent, name, (0.0, 0.0, 0.0))
    addComponent(thing, "parentFollower", "ParentFollowerComponent")
    return thing


def staticBody(thing, className="PhysicsComponent"):
    """An immovable "physics" body on `thing`: with an inverse mass of 0,
    contacts push other bodies out of its bounding volume but never move it,
    and gravity does not act on it. A wall volume takes "WallPhysics", which
    the physics step leaves alone altogether."""
    body = addComponent(thing, "physics", className)
    body.setInverseMass(0.0)
    body.onLoadComplete()
    return body


def Floor(parent, name):
    """The map's floor slab: a box as large as the map whose top lies at the
    map's centre height (the map data puts it half the map's height below
    the root and gives it the map's scale). It carries no drawing of its
    own: rooms lay their own floors on it."""
    return [_follower(parent, name or ".MapData_floor").handle]


def Ceiling(parent, name):
    """The map's ceiling slab, above the map (see Floor)."""
    return [_follower(parent, name or ".MapData_ceiling").handle]


def SkyCam(parent, name):
    """The editor's camera: an entity under the level with a "transform"
    above the middle of the room and a "viewer" (the editor's camera tool
    makes it the overhead or the free camera)."""
    camera = entity(parent, name or ".EditorCamera")
    transform = addComponent(camera, "transform", "TransformComponent")
    transform.setPosition(Vec4(0.0, 8.0, 0.0, 1.0))
    # The overhead view is parallel: its width and height are the scale's x
    # and y times the window's (the whole room at first).
    transform.setScale(Vec4(30.0, 30.0, 1.0, 0.0))
    transform.onLoadComplete()
    addComponent(camera, "viewer", "ViewerComponent")
    return [camera.handle]


def Wall(parent, name):
    """A wall section for the editor's wall tool: a unit-long brick box
    (the tool stretches its "transform" between the two points clicked), a
    wall "boundingVolume" of the same size with a wall body that stops the
    player, and membership of the wall group, whose drawer draws it."""
    wall = placed(parent, name or "wall", (0.0, 0.0, 0.0), (1.0, 4.0, 0.5))
    volume = addComponent(wall, "boundingVolume", "BoundingVolume")
    volume.setVolumeType(VolumeType.BV_WALL)
    volume.setHitBox(Vec4(1.0, 4.0, 0.5, 0.0))
    staticBody(wall, "WallPhysics")
    addComponent(wall, "objectGroup", "ObjectGroupComponent").setGroup(Group.WALL)
    edits.keepPattern(wall.handle, "objects.GameObjects", "Wall")
    return [wall.handle]


def LightPartitioningDummy(parent, name):
    """The stand-in of a light in the level's partitioning grid: an entity
    under the light's entity whose bounding volume (marked as a partitioning
    dummy) covers the light's reach and follows the light at an offset. The
    light sizes the volume and the offset itself once this is built."""
    dummy = entity(parent, name or ".partitioningDummy")
    addComponent(dummy, "transform", "TransformComponent")
    volume = addComponent(dummy, "boundingVolume", "BoundingVolume")
    volume.setVolumeType(VolumeType.BV_PARTITIONING_DUMMY)
    volume.setIsPartitioningDummy(True)
    addComponent(dummy, "parentFollower", "TransformOffsetComponent")
    return [dummy.handle]


def ScreenViewer(parent, name):
    """The camera of the screen-space passes: an entity under the level with
    a "transform" (scale 1, so the parallel view spans the window's extent in
    normalised units; the graphics manager keeps it over the middle of the
    window at z = -1, looking along +z) and a parallel "viewer"."""
    camera = entity(parent, name or "ScreenViewer")
    transform = addComponent(camera, "transform", "TransformComponent")
    transform.setScale(Vec4(1.0, 1.0, 1.0, 0.0))
    viewer = addComponent(camera, "viewer", "ViewerComponent")
    viewer.setProjectionType(ProjectionType.PARALLEL)
    return [camera.handle]
