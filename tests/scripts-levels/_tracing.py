"""Shared by the test levels: entities with a TraceComponent."""

import engine


def traced(parent, key, label):
    """An entity `label` under `parent` with a TraceComponent under `key`."""
    component = engine.addComponent(engine.entity(parent, label), key, "TraceComponent")
    component.setLabel(label)
    return component
