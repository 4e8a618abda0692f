"""Lights for level scripts: sphere lights and spot lights, with or without
shadows. A light is an entity with a "transform" (its place; a spot light
shines along the transform's +z), a "viewer" (its shadow camera) and the
light itself under "graphics2" on the scene layer LIGHT."""

import math

from engine import Layer, Obj, Vec4, addComponent, classRecord, entity

# The component keys under which lights are animated, and when in the frame.
FLICKER_KEY = "lightFlicker"
PULSE_KEY = "lightPulse"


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
    transform.setPosition(Vec4(position[0], position[1], position[2], 1.0))
    if direction is not None:
        transform.setOrientation(_towards(direction))
    addComponent(lamp, "viewer", "ViewerComponent")
    component = addComponent(lamp, "graphics2", "LightComponent")
    component.setLayer(Layer.LIGHT)
    component.setIsSpot(direction is not None)
    component.setCastShadows(shadows)
    component.setSpotOuterAngle(outerAngle)
    component.setSpotInnerAngle(innerAngle)
    component.setLightFalloffEnd(reach)
    component.setDiffuseColor(Vec4(colour[0], colour[1], colour[2], 0.0))
    if load:
        component.onLoadComplete()
    return component


def _animationKey(level, key, priority):
    """Registers a key whose manager runs its components every frame while
    the level runs (a key registered already stays as it is)."""
    Obj(level).addManagerClass(key, classRecord("SimpleManager"), priority, False)


def flicker(level, light, probabilityOn=0.7, probabilityOff=0.1, onTimes=(0.1, 3.0), offTimes=(0.1, 0.4)):
    """Makes `light` (the component light() returns) switch on and off at
    random like a failing lamp: each frame, once it has been on (off) for the
    shortest time, it goes off (on) with that chance, and for certain at the
    longest time."""
    _animationKey(level, FLICKER_KEY, 9700)
    component = addComponent(Obj(light.getParent()), FLICKER_KEY, "ActLightFlicker")
    component.setProbabilityOn(probabilityOn)
    component.setProbabilityOff(probabilityOff)
    component.setMinOnTime(onTimes[0])
    component.setMaxOnTime(onTimes[1])
    component.setMinOffTime(offTimes[0])
    component.setMaxOffTime(offTimes[1])
    component.onLoadComplete()
    return component


def pulse(level, light, pulseTime=2.0, colour=None):
    """Makes `light` fade to black and back, each fade `pulseTime` seconds,
    at full strength in `colour` (the light's own colour by default)."""
    _animationKey(level, PULSE_KEY, 9710)
    component = addComponent(Obj(light.getParent()), PULSE_KEY, "ActPulsingLight")
    component.setPulseTime(pulseTime)
    full = light.getDiffuseColor() if colour is None else Vec4(colour[0], colour[1], colour[2], 0.0)
    component.setLightColor(full)
    return component
