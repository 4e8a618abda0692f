"""Door trigger volumes for the door tests, as a level script lays them: a
box under a door's entity whose trigger function is the box's own
openParentDoor (or closeParentDoor), so that the player walking into it asks
their body to open (or close) that door."""

from engine import Vec4, VolumeType, addComponent, placed

SIZE = (1.6, 2.0, 1.6)


def addDoorTrigger(door, name, x, z, opens):
    spot = placed(door, name, (x, SIZE[1] / 2, z), SIZE)
    volume = addComponent(spot, "boundingVolume", "BoundingVolume")
    volume.setVolumeType(VolumeType.BV_BOX)
    volume.setHitBox(Vec4(*SIZE, 0.0))
    volume.setTriggerFunc(volume.openParentDoor if opens else volume.closeParentDoor)
    return spot.handle
