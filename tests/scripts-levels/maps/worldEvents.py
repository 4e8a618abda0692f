"""The map of the level WorldEvents (built there)."""

import WorldEvents


def build(root):
    WorldEvents.buildMap(root)
