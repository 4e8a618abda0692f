"""Object patterns the engine itself asks for by name."""

import _Kivra

from engine import addComponent, entity

PARALLEL = 1  # ViewerComponent.ProjectionType


def LightPartitioningDummy(parent, name):
    """The stand-in of a light in the level's partitioning grid: an entity
    under the light's entity whose bounding volume (marked as a partitioning
    dummy) covers the light's reach and follows the light at an offset. The
    light sizes the volume and the offset itself once this is built."""
    dummy = entity(parent, name or ".partitioningDummy")
    addComponent(dummy, "transform", "TransformComponent")
    volume = addComponent(dummy, "boundingVolume", "BoundingVolume")
    volume.setVolumeType(10)  # BV_PARTITIONING_DUMMY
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
    transform.setScale(_Kivra.Vec4(1.0, 1.0, 1.0, 0.0))
    viewer = addComponent(camera, "viewer", "ViewerComponent")
    viewer.setProjectionType(PARALLEL)
    return [camera.handle]
