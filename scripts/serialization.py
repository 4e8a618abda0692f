"""Configuration of the engine's systems, and saving maps (the level
editor's "saveMap" command).

configureSystem runs for every system as it is created, before it starts:
the values below are set through the system's reflected setters. Add a
system's class name and the properties to give it.
"""

import importlib
import os
import re

import _Kivra

import engine
import loader

# Class name -> {property: value}; "consoleEnabled" calls setConsoleEnabled.
SYSTEM_SETTINGS = {
    "GlobalConfigSystem": {
        "consoleEnabled": True,
    },
    # Windowed while the game is being made; set True for a release.
    "WindowSystem2": {
        "fullScreen": False,
    },
}


def configureSystem(system):
    record = system._getType()
    settings = SYSTEM_SETTINGS.get(record.name, {})
    obj = engine.Obj(system)
    for prop, value in settings.items():
        setter = "set" + prop[:1].upper() + prop[1:]
        getattr(obj, setter)(value)


# ---- saving maps ---------------------------------------------------------------

_IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*\Z")
_MODULE_NAME = re.compile(r"[A-Za-z_][A-Za-z0-9_]*(\.[A-Za-z_][A-Za-z0-9_]*)*\Z")


class Edits:
    """The pattern object of an object that the editor may change: the
    module and pattern that built it (None for a part of such an object) and
    the names of its properties edited since, which
    Object.setPropertyValue(..., markForSaving=True) adds to _editedProps."""

    def __init__(self, module=None, pattern=None):
        self.module = module
        self.pattern = pattern
        self._editedProps = set()


def keepPattern(handle, module, pattern):
    """Records that the object was built by module.pattern (so a saved map
    builds it again) and gives it and every part below it an edit record of
    its own (each part's edited properties are its own)."""
    engine.Obj(handle).setPattern(Edits(module, pattern))
    _recordParts(handle)


def _recordParts(handle):
    for child in _Kivra.ObjectChildrenView(handle).itervalues():
        engine.Obj(child).setPattern(Edits())
        _recordParts(child)


def _accessor(prefix, prop):
    return prefix + prop[:1].upper() + prop[1:]


def _literal(value):
    """Python source that gives the value back, or None for a value that
    cannot be written."""
    if isinstance(value, _Kivra.Vec4):
        return "Vec4(%r, %r, %r, %r)" % (value.x, value.y, value.z, value.w)
    if isinstance(value, (bool, int, float, str)) or value is None:
        return repr(value)
    if isinstance(value, (tuple, list)):
        items = [_literal(v) for v in value]
        if None in items:
            return None
        text = ", ".join(items)
        return "(%s%s)" % (text, "," if len(items) == 1 else "") if isinstance(value, tuple) else "[%s]" % text
    return None


def _collectEdits(handle, path, out):
    """{path below the object: {property: source of its value}} of every edited
    property of the object and its parts."""
    obj = engine.Obj(handle)
    props = getattr(obj.getPattern(), "_editedProps", None)
    if props:
        values = {}
        for prop in sorted(props):
            try:
                text = _literal(getattr(obj, _accessor("get", prop))())
            except (AttributeError, RuntimeError):
                text = None
            if text is None:
                _Kivra.writeLog("saveMap: the edited property %s of %s is not saved (no value that can be written)"
                                % (prop, path or obj.getName()))
                continue
            values[prop] = text
        if values:
            out[path] = values
    for child in _Kivra.ObjectChildrenView(handle).itervalues():
        name = engine.Obj(child).getName()
        _collectEdits(child, path + "/" + name if path else name, out)


def saveMap(mapRoot):
    """Writes the map as a module that loader.loadMap builds instead of the
    map's own script: that script first, then every object that was placed in
    the editor (built from its pattern), with the values of its edited
    properties. Answers the file written."""
    root = engine.Obj(mapRoot)
    mapName = root.getMapName()
    path = loader.savedMapPath(mapName)
    placed = []
    for child in _Kivra.ObjectChildrenView(root.handle).itervalues():
        pattern = engine.Obj(child).getPattern()
        if not isinstance(pattern, Edits) or pattern.module is None:
            continue  # built by the map's own script
        edits = {}
        _collectEdits(child, "", edits)
        placed.append((pattern.module, pattern.pattern, edits))

    lines = ['"""The map %s as the level editor saved it (generated: edit it in the editor)."""' % mapName,
             "", "import serialization", "from _Kivra import Vec4", "", "MAP = %r" % mapName, "", "OBJECTS = ["]
    for module, pattern, edits in placed:
        lines.append("    (%r, %r, {" % (module, pattern))
        for part in sorted(edits):
            values = ", ".join("%r: %s" % (prop, text) for prop, text in sorted(edits[part].items()))
            lines.append("        %r: {%s}," % (part, values))
        lines.append("    }),")
    lines += ["]", "", "", "def build(root):", "    serialization.buildSavedMap(root, MAP, OBJECTS)", ""]

    os.makedirs(os.path.dirname(path), exist_ok=True)
    temporary = path + ".new"
    with open(temporary, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))
    os.replace(temporary, path)
    _Kivra.writeLog("Saved the map %s (%d placed objects) to %s" % (mapName, len(placed), path))
    return path


def buildSavedMap(root, mapName, objects):
    """The build of a saved map: the map's own script, then the placed
    objects with their edited values (still marked as edited, so the next
    save keeps them)."""
    importlib.import_module("maps." + mapName).build(root)
    for module, pattern, edits in objects:
        if not _MODULE_NAME.match(module) or not _IDENTIFIER.match(pattern):
            raise ValueError("Not a pattern: %r.%r" % (module, pattern))
        made = getattr(importlib.import_module(module), pattern)(engine.handleOf(root), "")
        handle = made[0]
        keepPattern(handle, module, pattern)
        for part, values in edits.items():
            target = engine.Obj(_Kivra.ObjectChildrenView(handle)[part] if part else handle)
            for prop, value in values.items():
                getattr(target, _accessor("set", prop))(value)
                target.getPattern()._editedProps.add(prop)
