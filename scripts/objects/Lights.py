"""Lights for level scripts: sphere lights and spot lights, with or without
shadows. A light is an entity with a "transform" (its place; a spot light
shines along the transform's +z), a "viewer" (its shadow camera) and the
light itself under "graphics2" on the scene layer LIGHT."""

import math

import _Kivra

from engine import addComponent, entity


def _towards(direction):
    """The orientation (r, i, j, k) that turns +z towards `direction`."""
    x, y, z = direction
    length = math.sqrt(x * x + y * y + z * z)
    if length == 0.0:
        return (1.0, 0.0, 0.0, 0.0)
    x, y, z = x / length, y / length, z / length
    # The axis is z x d, the angle between them acos(d.z).
    ax, ay = -y, x
    s = math.sqrt(ax * ax + ay * ay)
    if s < 1e-6:
        return (1.0, 0.0, 0.0, 0.0) if z > 0 else (0.0, 1.0, 0.0, 0.0)
    angle = math.acos(max(-1.0, min(1.0, z)))
    h = math.sin(angle / 2.0) / s
    return (math.cos(angle / 2.0), ax * h, ay * h, 0.0)


def light(parent, name, position, reach, colour=(0.9, 0.9, 0.81), direction=None, outerAngle=0.5,
          innerAngle=0.3, shadows=False, load=True):
    """A light at `position` reaching `reach` units. With a direction it is a
    spot light shining that way (cone half-angles in radians), otherwise a
    sphere light. `load` runs its load step at once (the partitioning dummy,
    the volume mesh)."""
    lamp = entity(parent, name)
    transform = addComponent(lamp, "transform", "TransformComponent")
    transform.setPosition(_Kivra.Vec4(position[0], position[1], position[2], 1.0))
    if direction is not None:
        transform.setOrientation(_towards(direction))
    addComponent(lamp, "viewer", "ViewerComponent")
    component = addComponent(lamp, "graphics2", "LightComponent")
    component.setLayer(3)  # SceneGraph.Layer LIGHT
    component.setIsSpot(direction is not None)
    component.setCastShadows(shadows)
    component.setSpotOuterAngle(outerAngle)
    component.setSpotInnerAngle(innerAngle)
    component.setLightFalloffEnd(reach)
    component.setDiffuseColor(_Kivra.Vec4(colour[0], colour[1], colour[2], 0.0))
    if load:
        component.onLoadComplete()
    return component
