"""Patterns of the game's objects: functions called with (parent, name) that
build one object under `parent` and answer it first in a list."""
