"""Objects of the demonstration level that the editor's tools build by
name: the hinged door of the door placer."""

import edits
from engine import Obj, Vec4, VolumeType, addComponent, placed

DOOR_SIZE = (1.2, 2.4, 0.15)


def _interactWithDoor(player, doorEntity):
    """The player pressed on the door: it opens away from them, or closes."""
    physics = Obj(doorEntity).getComponent("physics")
    if physics:
        Obj(physics).interact(player)


def _marker(door, name):
    """The spot beside the door where the player stands to open ("opener")
    or to close it ("closer"); the door placer moves it with the door."""
    spot = placed(door, name, (0.0, 0.0, 0.0), (0.5, 2.0, 1.5))
    return spot


def Door(parent, name):
    """A hinged door: "transform", a hinged "physics" body turning about its
    left edge, a door "boundingVolume" the player can interact with, and the
    two child entities "opener" and "closer"."""
    door = placed(parent, name or "door", (0.0, DOOR_SIZE[1] / 2, 0.0), DOOR_SIZE)
    physics = addComponent(door, "physics", "DoorPhysics")
    physics.setPivot(Vec4(0.0, 1.0, 0.0, 0.0))
    physics.setPivotPosition(Vec4(-DOOR_SIZE[0] / 2, 0.0, 0.0, 1.0))
    volume = addComponent(door, "boundingVolume", "BoundingVolume")
    volume.setVolumeType(VolumeType.BV_DOOR)
    volume.setHitBox(Vec4(*DOOR_SIZE, 0.0))
    volume.setInteractFunc(_interactWithDoor)
    physics.onLoadComplete()
    _marker(door, "opener")
    _marker(door, "closer")
    edits.keepPattern(door.handle, "DemoLevel", "Door")
    return [door.handle]
