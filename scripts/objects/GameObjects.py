"""Object patterns the engine itself asks for by name."""

from engine import addComponent, entity


def LightPartitioningDummy(parent, name):
    """The stand-in of a light in the level's partitioning grid: an entity
    under the light's entity whose bounding volume (marked as a partitioning
    dummy) covers the light's reach and follows the light at an offset. The
    light sizes the volume and the offset itself once this is built."""
    dummy = entity(parent, name or ".partitioningDummy")
    addComponent(dummy, "transform", "TransformComponent")
    volume = addComponent(dummy, "boundingVolume", "BoundingVolume")
    volume.setIsPartitioningDummy(True)
    addComponent(dummy, "parentFollower", "TransformOffsetComponent")
    return [dummy.handle]
