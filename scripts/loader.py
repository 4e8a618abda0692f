"""Builds levels and maps from their scripts.

A level named N is the module N of this folder; its build(level) fills the
new level (an Obj of its Coordinator). Every level gets its branch post
office ("BranchPostOffice/postOffice") and its persistent-state recorder
("PersistentState/persist") before build runs.

A map named M is the file that the level editor saved for it (savedMapPath)
if there is one, else the module maps.M; its build(root) fills the map's root
entity, which loadMap has made a child of the level, named M, with a
"transform" component that places the map's box in the world (its scale is
the map's extent, its position the map's centre). Once build has run, the
map gets its "mapData", which adds the map's auxiliary children (path grid,
partitioning grid, floor and ceiling, named ".MapData_...") and sizes them
to the map's extent.

A saved map that fails to load (a file from an older build, one edited by
hand, one whose edits no longer fit the map's script, one whose build
raises anything at all or murders the map's root, or a folder in the
file's place) is reported, set aside beside itself as M.py.broken for
inspection, and the map is built from its own script instead: the level
still loads, and the next save starts afresh without overwriting what was
set aside. A saved map is always compiled from its text as it is now.
"""

import importlib
import importlib.util
import os
import re
import traceback
import types

import _Kivra

import edits
import engine

_PLAIN_NAME = re.compile(r"[A-Za-z0-9_]+\Z")

# Where the level editor writes saved maps (serialization.saveMap): a folder
# below the game's working folder (bin/), never the shipped scripts.
SAVED_MAPS_FOLDER = "savedmaps"


def _checkName(name, what):
    if not isinstance(name, str) or not _PLAIN_NAME.match(name):
        raise ValueError("Not a %s name: %r (letters, digits and _ only)" % (what, name))


def loadLevel(levelName):
    """Builds the level and answers its Coordinator's handle."""
    _checkName(levelName, "level")
    module = importlib.import_module(levelName)
    level = engine.new("Coordinator", "Level")
    try:
        level.setLevelName(levelName)
        engine.addComponent(engine.entity(level, "BranchPostOffice"), "postOffice", "BranchPostOffice")
        engine.addComponent(engine.entity(level, "PersistentState"), "persist", "PersistentStateComponent")
        module.build(level)
    except BaseException:
        level.murder()  # a half-built level must not linger
        raise
    return level.handle


def savedMapPath(mapName):
    """The file of the map as the level editor saves it (it may not exist)."""
    _checkName(mapName, "map")
    return os.path.join(SAVED_MAPS_FOLDER, mapName + ".py")


def _savedMap(path, mapName):
    """The module of the map as the level editor saved it, compiled from the
    file's text as it is now. The import system is not used: it would trust
    a compiled copy whose recorded time (whole seconds) and size match the
    file, so a map saved twice within one second to the same length came
    back as the first save. No compiled copy is written, and none that an
    older build left beside the file is ever read."""
    with open(path, "rb") as source:
        code = compile(source.read(), path, "exec", dont_inherit=True)
    module = types.ModuleType("savedmaps." + mapName)
    module.__file__ = path
    exec(code, module.__dict__)
    return module


def setAside(path):
    """Moves a saved map that failed to load (or whatever stands in its
    place) out of the loader's and the next save's way, keeping every earlier
    one set aside; answers where it went."""
    aside = path + ".broken"
    number = 1
    while os.path.lexists(aside):
        aside = "%s.broken.%d" % (path, number)
        number += 1
    os.replace(path, aside)
    return aside


def _giveUpSavedMap(mapName, path, why, report=""):
    """Reports a saved map that cannot be loaded and sets it aside."""
    try:
        aside = "kept as " + setAside(path)
    except OSError as error:
        aside = "left in place (it could not be moved: %s)" % error
    _Kivra.writeLog("The saved map %s (%s) %s; the map is built from its own script instead and the saved file is %s.%s"
                    % (mapName, path, why, aside, "\n" + report if report else ""))


def loadMap(levelHandle, mapName):
    """Builds the map under the level and answers its root's handle."""
    _checkName(mapName, "map")
    path = savedMapPath(mapName)
    if os.path.isfile(path):
        try:
            return _buildMap(levelHandle, mapName, _savedMap(path, mapName))
        except BaseException:
            # Whatever a saved map raises, SystemExit and KeyboardInterrupt
            # too, it is one broken file: left to escape, it would keep the
            # level from loading at every start.
            _giveUpSavedMap(mapName, path, "failed to load", traceback.format_exc())
    elif os.path.lexists(path):
        _giveUpSavedMap(mapName, path, "is not a file")
    return _buildMap(levelHandle, mapName, importlib.import_module("maps." + mapName))


def _buildMap(levelHandle, mapName, module):
    root = engine.entity(levelHandle, mapName, "MapRootEntity")
    try:
        root.setMapName(mapName)
        engine.addComponent(root, "transform", "TransformComponent")
        module.build(root)
        if root.isDying():
            raise RuntimeError("The build of the map %s murdered the map's own root" % mapName)
        edits.recordMap(root)
        # After the records: the auxiliary children are rebuilt at every load
        # and are no objects of the map to save.
        engine.addComponent(root, "mapData", "MapDataComponent").onLoadComplete()
    except BaseException:
        # Nameless, so that nothing finds the half-built map by its name
        # before it is gone.
        root.setName("")
        root.murder()
        raise
    return root.handle
