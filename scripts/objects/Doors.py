"""Doors for level scripts: a hinged door that the player swings open, a
sliding door that runs along its track, and a sensor that opens a sliding
door when the player walks up to it. Each door is an entity of the map with
a model, a door "boundingVolume" that stops the player and can be used, a
door body under "physics" and a "sound" with the door's sound effects."""

import math

from engine import Obj, Vec4, VolumeType, addComponent, placed, worldModel

DOOR_SOUNDS = ["DoorOpen", "DoorLocked"]


def _yaw(angle):
    """The orientation (r, i, j, k) turned by `angle` radians about +y."""
    return (math.cos(angle / 2.0), 0.0, math.sin(angle / 2.0), 0.0)


def _door(parent, name, position, size, yaw, bodyClass, interact):
    door = placed(parent, name, position, size, orientation=_yaw(yaw))
    worldModel(door, "unitCube", "betaCrate.dds")
    volume = addComponent(door, "boundingVolume", "BoundingVolume")
    volume.setVolumeType(VolumeType.BV_DOOR)
    volume.setHitBox(Vec4(*size))
    volume.setInteractFunc(interact)
    sound = addComponent(door, "sound", "SoundComponent")
    sound.setSoundList(DOOR_SOUNDS)
    sound.onLoadComplete()
    body = addComponent(door, "physics", bodyClass)
    return door, body


def _swing(player, doorEntity):
    """The player pressed on a hinged door: it swings open away from them,
    or shut again; the door plays its own sounds."""
    body = Obj(doorEntity).getComponent("physics")
    if body:
        Obj(body).interact(player)


def HingedDoor(parent, name, position, width=2.2, height=2.4, thickness=0.15, yaw=0.0, locked=False):
    """A door hung on a vertical axis through its middle, standing at
    `position` (its centre) across a doorway along z (turned by `yaw`).
    Opened, it stands across the doorway's middle and leaves room on either
    side to pass."""
    door, body = _door(parent, name, position, (thickness, height, width), yaw, "DoorPhysics", _swing)
    body.setInverseMass(0.0)  # the player's push does not move it off its hinge
    # The body keeps its own hinge axis, (0, -1, 0), through its middle. Its
    # load turns the door to its closed angle about that axis, so the yaw
    # (about +y) is its closed angle the other way round. A hinge given to the
    # body later keeps the door turned by the yaw when closed.
    body.setClosedAngle(-yaw)
    body.setLocked(locked)
    body.onLoadComplete()
    return door


def _slide(doorEntity, player, bottom=False):
    """Runs a sliding door the other way along its track, with its sound:
    the body itself is silent."""
    body = Obj(Obj(doorEntity).getComponent("physics"))
    if body.getLocked():
        Obj(Obj(doorEntity).getComponent("sound")).playSoundEffect("DoorLocked")
        return
    body.interactWithPlayer(player, bottom)
    Obj(Obj(doorEntity).getComponent("sound")).playSoundEffect("DoorOpen")


def _pressSlidingDoor(player, doorEntity):
    _slide(doorEntity, player)


def SlidingDoor(parent, name, position, width=2.4, height=3.0, thickness=0.2, yaw=0.0, speed=1.2):
    """A door panel at `position` (its centre) that slides `width` units
    along its own x axis (turned by `yaw` about +y) into the wall beside
    it, and back."""
    door, body = _door(parent, name, position, (width, height, thickness), yaw, "SlidingDoorPhysics",
                       _pressSlidingDoor)
    body.setInverseMass(0.0)  # neither gravity nor the player moves it
    body.setDamping(1.0)
    body.setOpenVelocity(Vec4(speed, 0.0, 0.0))
    body.onLoadComplete()
    return door


def _openOnApproach(playerBody, sensorEntity, doorName):
    """The sensor's trigger: while the player stands in it, its door opens
    (once: a door on its way does not get pushed again)."""
    door = Obj(sensorEntity).getDescendantByPath("../" + doorName)
    if not door:
        return
    body = Obj(Obj(door).getComponent("physics"))
    if body.getOpen() or body.getLocked():
        return
    player = Obj(Obj(playerBody).getParent()).getComponent("player")
    _slide(door, player)


def DoorSensor(parent, name, position, size, doorName):
    """A box at `position` that opens the sliding door `doorName` (a sibling
    under the same parent) when the player walks into it. It has no body:
    the player passes through it."""
    sensor = placed(parent, name, position, size)
    volume = addComponent(sensor, "boundingVolume", "BoundingVolume")
    volume.setVolumeType(VolumeType.BV_BOX)
    volume.setHitBox(Vec4(*size))
    volume.setTriggerFunc(lambda body, this: _openOnApproach(body, this, doorName))
    return sensor


def isShut(door):
    """Whether the door (an entity of HingedDoor or SlidingDoor) stands in
    its doorway; a door that is gone is not."""
    body = Obj(Obj(door).getComponent("physics")) if door else None
    if not body:
        return False
    record = body.handle._getType()
    if record is not None and record.name == "SlidingDoorPhysics":
        return body.getCurrentOffset() < 1.0
    return abs(body.getPrevAngle()) < 0.5
