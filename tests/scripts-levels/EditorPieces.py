"""Object patterns for the level editor's tests: boxes with and without the
parts the object placer looks at, and one pattern that fails."""

import _Kivra

from engine import addComponent, entity

BV_BOX = 1  # BoundingVolume VolumeType


def _thing(parent, name, transform=True, hitBox=None):
    thing = entity(parent, name or "piece")
    if transform:
        addComponent(thing, "transform", "TransformComponent").onLoadComplete()
    if hitBox is not None:
        volume = addComponent(thing, "boundingVolume", "BoundingVolume")
        volume.setVolumeType(BV_BOX)
        volume.setHitBox(_Kivra.Vec4(*hitBox))
    return thing


def Crate(parent, name):
    """A box 2 x 4 x 2 that rests on what it is put on."""
    return [_thing(parent, name, hitBox=(2.0, 4.0, 2.0, 0.0)).handle]


def Marker(parent, name):
    """A box whose origin goes exactly on the surface."""
    thing = _thing(parent, name, hitBox=(2.0, 4.0, 2.0, 0.0))
    addComponent(thing, "editorProperties", "EditorPropertiesComponent").setPlacementOffsetFromSurface(0.0)
    return [thing.handle]


def Picture(parent, name):
    """A flat box that turns its back to the surface it hangs on."""
    thing = _thing(parent, name, hitBox=(2.0, 1.0, 0.2, 0.0))
    addComponent(thing, "editorProperties", "EditorPropertiesComponent").setAutoAlignToSurface(True)
    return [thing.handle]


def Point(parent, name):
    """No bounding volume: placed where the ray meets the surface."""
    return [_thing(parent, name).handle]


def Ghost(parent, name):
    """No transform at all."""
    return [_thing(parent, name, transform=False).handle]


def Broken(parent, name):
    raise RuntimeError("this pattern always fails")


def editedProps(handle):
    """The properties of the object marked for saving, sorted, joined by ","."""
    from engine import Obj
    return ",".join(sorted(getattr(Obj(handle).getPattern(), "_editedProps", ())))


def SkyCam(parent, name):
    """A stand-in editor camera: a transform and a viewer."""
    camera = entity(parent, name or ".EditorCamera")
    addComponent(camera, "transform", "TransformComponent").onLoadComplete()
    addComponent(camera, "viewer", "ViewerComponent")
    return [camera.handle]


def Wall(parent, name):
    """A stand-in wall: a unit box the wall placer stretches."""
    return [_thing(parent, name or "wall", hitBox=(1.0, 1.0, 1.0, 0.0)).handle]
