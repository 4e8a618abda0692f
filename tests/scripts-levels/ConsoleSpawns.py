"""Callables for the console's "spawn" command in the tests: each is called
with the handle of the map the player is in."""

import _Kivra

import engine

made = []


def crate(mapHandle):
    """An entity with a transform under the map, far from the player."""
    crate = engine.entity(mapHandle, "SpawnedCrate")
    transform = engine.addComponent(crate, "transform", "TransformComponent")
    transform.setPosition(_Kivra.Vec4(50.0, 7.0, 50.0, 1.0))
    made.append(crate.handle)
    return crate.handle


def bare(mapHandle):
    """An entity without a transform."""
    return engine.entity(mapHandle, "Bare").handle


def number(mapHandle):
    return 5


def raises(mapHandle):
    raise RuntimeError("the spawn function is broken")


def exits(mapHandle):
    import sys
    sys.exit(3)
