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

import edits
import engine
import loader

# The developer configuration: KIVRA_DEV=1 in the environment lets the console
# key (the one left of 1) open the developer console and shows the developer
# bars.
DEVELOPER = os.environ.get("KIVRA_DEV") == "1"

# Class name -> {property: value}; "consoleEnabled" calls setConsoleEnabled.
SYSTEM_SETTINGS = {
    "GlobalConfigSystem": {
        "consoleEnabled": DEVELOPER,
    },
    # The developer bars (the watch bars, the level editor's toolbox).
    "GraphicsSystem2": {
        "showAntTweakBar": DEVELOPER,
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


def keepPattern(handle, module, pattern):
    """Called by the editor's tools for every object they build: see
    edits.keepPattern."""
    edits.keepPattern(handle, module, pattern)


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
                getter = getattr(obj, _accessor("get", prop))
            except AttributeError:
                continue  # a record shared with other parts may name theirs
            try:
                text = _literal(getter())
            except RuntimeError:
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
    map's own script: that script first, then the edited values of the
    objects it built and the names of those deleted since, then every object
    placed in the editor (built from its pattern) with the values of its
    edited properties. Answers the file written."""
    root = engine.Obj(mapRoot)
    mapName = root.getMapName()
    path = loader.savedMapPath(mapName)
    placed, changed, present = [], {}, set()
    for child in edits.children(root.handle):
        if engine.Obj(child).isDying():
            continue  # deleted, gone at the end of the frame
        name = engine.Obj(child).getName()
        present.add(name)
        record = edits.of(child)
        if record is None:
            continue
        found = {}
        _collectEdits(child, "", found)
        if record.module is not None:
            placed.append((record.module, record.pattern, found))
        elif found:
            changed[name] = found
    rootRecord = edits.of(root.handle)
    removed = [n for n in (rootRecord.baseNames if rootRecord and rootRecord.baseNames else []) if n not in present]

    def partLines(found, indent):
        out = []
        for part in sorted(found):
            values = ", ".join("%r: %s" % (prop, text) for prop, text in sorted(found[part].items()))
            out.append("%s%r: {%s}," % (indent, part, values))
        return out

    lines = ['"""The map %s as the level editor saved it (generated: edit it in the editor)."""' % mapName,
             "", "import serialization", "from _Kivra import Vec4", "", "MAP = %r" % mapName, "",
             "# Changed objects of the map's own script: {name: {part: {property: value}}}.", "CHANGED = {"]
    for name in sorted(changed):
        lines.append("    %r: {" % name)
        lines += partLines(changed[name], "        ")
        lines.append("    },")
    lines += ["}", "", "# Objects of the map's own script deleted in the editor.", "REMOVED = %r" % sorted(removed), "",
              "# Objects placed in the editor: (module, pattern, {part: {property: value}}).", "PLACED = ["]
    for module, pattern, found in placed:
        lines.append("    (%r, %r, {" % (module, pattern))
        lines += partLines(found, "        ")
        lines.append("    }),")
    lines += ["]", "", "", "def build(root):", "    serialization.buildSavedMap(root, MAP, CHANGED, REMOVED, PLACED)", ""]

    os.makedirs(os.path.dirname(path), exist_ok=True)
    temporary = path + ".new"
    with open(temporary, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))
    os.replace(temporary, path)
    _Kivra.writeLog("Saved the map %s (%d changed, %d deleted, %d placed objects) to %s"
                    % (mapName, len(changed), len(removed), len(placed), path))
    return path


def _apply(handle, found):
    """Writes the saved values, marked again as edited (the next save keeps
    them)."""
    for part, values in found.items():
        target = engine.Obj(_Kivra.ObjectChildrenView(handle)[part] if part else handle)
        record = edits.of(target.handle)
        if record is None:
            record = edits.Edits()
            target.setPattern(record)
        for prop, value in values.items():
            getattr(target, _accessor("set", prop))(value)
            record._editedProps.add(prop)


def buildSavedMap(root, mapName, changed, removed, placed):
    """The build of a saved map: the map's own script, then the changes to
    its objects, the deletions and the placed objects."""
    importlib.import_module("maps." + mapName).build(root)
    edits.recordMap(engine.handleOf(root))
    view = _Kivra.ObjectChildrenView(engine.handleOf(root))
    for name, found in changed.items():
        if name in view:
            _apply(view[name], found)
        else:
            _Kivra.writeLog("The saved map %s changes %s, which its script no longer builds" % (mapName, name))
    for name in removed:
        if name in view:
            engine.Obj(view[name]).murder()
    for module, pattern, found in placed:
        if not _MODULE_NAME.match(module) or not _IDENTIFIER.match(pattern):
            raise ValueError("Not a pattern: %r.%r" % (module, pattern))
        made = getattr(importlib.import_module(module), pattern)(engine.handleOf(root), "")
        handle = made[0]
        edits.keepPattern(handle, module, pattern)
        _apply(handle, found)
