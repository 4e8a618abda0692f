"""Configuration of the engine's systems, and saving maps (the level
editor's "saveMap" command).

configureSystem runs for every system as it is created, before it starts:
the values below are set through the system's reflected setters. Add a
system's class name and the properties to give it.
"""

import importlib
import math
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


class _Unwritable(ValueError):
    """A value that a saved map cannot hold; the text says why."""


def _literal(value):
    """Python source that gives the value back. A value that cannot be
    written raises _Unwritable. So does a number that is not finite: written,
    it would not load again, and loaded, it would put NaN into the world."""
    if isinstance(value, _Kivra.Vec4):
        return "Vec4(%s, %s, %s, %s)" % tuple(_literal(float(c)) for c in (value.x, value.y, value.z, value.w))
    if isinstance(value, float) and not math.isfinite(value):
        raise _Unwritable("%r is not a finite number" % value)
    if isinstance(value, (bool, int, float, str)) or value is None:
        return repr(value)
    if isinstance(value, (tuple, list)):
        text = ", ".join(_literal(v) for v in value)
        return "(%s%s)" % (text, "," if len(value) == 1 else "") if isinstance(value, tuple) else "[%s]" % text
    raise _Unwritable("a %s cannot be written" % type(value).__name__)


# Values saved with others, by class: what those others leave depends on
# them. A hinged door's closed orientation depends on the order in which its
# hinge and its closed angle were set (a new hinge keeps the orientation, a
# closed angle turns it about the hinge of the moment), and the saved map
# sets values in name order, whatever order they were edited in: so the
# orientation they gave is saved with either. Set after closedAngle (which
# turns the door) and before pivot (which keeps it), it puts the door back
# as the designer left it.
_SAVED_WITH = {
    "DoorPhysics": {"closedAngle": ("closedOrientation",), "pivot": ("closedOrientation",)},
}


def _savedProps(handle, edited):
    """The properties to save of an object whose edited ones are `edited`,
    in the order the saved map sets them."""
    typeRecord = engine.handleOf(handle)._getType()
    withThem = _SAVED_WITH.get(typeRecord.name, {}) if typeRecord is not None else {}
    props = set(edited)
    for prop in edited:
        props.update(withThem.get(prop, ()))
    return sorted(props)


def _collectEdits(handle, path, out, where):
    """{path below the object: {property: source of its value}} of every edited
    property of the object and its parts. Paths are made of the names the
    parts were built with; a part renamed since has its new name as the
    property "name"."""
    obj = engine.Obj(handle)
    values = {}
    for prop in _savedProps(handle, getattr(obj.getPattern(), "_editedProps", None) or ()):
        try:
            getter = getattr(obj, _accessor("get", prop))
        except AttributeError:
            continue  # a record shared with other parts may name theirs
        try:
            values[prop] = _literal(getter())
        except (RuntimeError, _Unwritable) as error:
            _Kivra.writeLog("saveMap: the edited property %s of %s is not saved: %s"
                            % (prop, where + ("/" + path if path else ""), error))
    name = obj.getName()
    if name != edits.builtName(handle):
        values["name"] = _literal(name)
    if values:
        out[path] = values
    for child in _Kivra.ObjectChildrenView(handle).itervalues():
        built = edits.builtName(child)
        _collectEdits(child, path + "/" + built if path else built, out, where)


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
        # Found again by the name it was built with: a renamed object is
        # changed, not deleted.
        name = edits.builtName(child)
        present.add(name)
        record = edits.of(child)
        if record is None:
            continue
        found = {}
        _collectEdits(child, "", found, mapName + "/" + engine.Obj(child).getName())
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
    if os.path.lexists(path) and not os.path.isfile(path):
        # Something that is no file (a folder, a dangling link) stands where
        # the map goes: the loader passes it over, and nothing could replace
        # it. It is moved aside as the loader does a broken saved map, and
        # the map is saved.
        aside = loader.setAside(path)
        _Kivra.writeLog("saveMap: %s was not a file; it is kept as %s and the map %s is saved in its place"
                        % (path, aside, mapName))
    temporary = path + ".new"
    try:
        with open(temporary, "w", encoding="utf-8") as out:
            out.write("\n".join(lines))
        os.replace(temporary, path)
    except BaseException:
        # The saved map stays as it was, with no half-written copy beside it.
        if os.path.isfile(temporary):
            os.remove(temporary)
        raise
    _Kivra.writeLog("Saved the map %s (%d changed, %d deleted, %d placed objects) to %s"
                    % (mapName, len(changed), len(removed), len(placed), path))
    return path


# Parts whose load sets them up from properties that a saved map may hold: a
# hinged door turns to its closed orientation and by prevAngle about its pivot
# from there when it loads.
# The pattern loaded them before the saved values came, so they load again
# once those are set (before the parts that sort after them, the transform
# among them, whose own saved values then still hold).
_LOADED_AGAIN = frozenset(["DoorPhysics"])


def _apply(handle, found, mapName):
    """Writes the saved values, marked again as edited (the next save keeps
    them). Every part is found by the name it was built with before any is
    renamed. A value that cannot be set is reported and the others are still
    set."""
    view = _Kivra.ObjectChildrenView(handle)
    targets = []
    for part, values in sorted(found.items()):
        if part and part not in view:
            _Kivra.writeLog("The saved map %s changes %s/%s, which its script no longer builds"
                            % (mapName, engine.Obj(handle).getName(), part))
            continue
        targets.append((engine.Obj(view[part] if part else handle), values))
    for target, values in targets:
        record = edits.of(target.handle)
        if record is None:
            record = edits.Edits(name=target.getName())
            target.setPattern(record)
        # In name order, which a hinged door's saved closed orientation
        # relies on (see _SAVED_WITH).
        for prop, value in sorted(values.items()):
            try:
                getattr(target, _accessor("set", prop))(value)
            except (AttributeError, RuntimeError, TypeError) as error:
                _Kivra.writeLog("The saved map %s: %s of %s could not be set again: %s"
                                % (mapName, prop, target.getName(), error))
                continue
            if prop != "name":
                record._editedProps.add(prop)
        typeRecord = target.handle._getType()
        if typeRecord is not None and typeRecord.name in _LOADED_AGAIN:
            target.onLoadComplete()


def buildSavedMap(root, mapName, changed, removed, placed):
    """The build of a saved map: the map's own script, then the changes to
    its objects, the deletions and the placed objects. Objects are found by
    the names the script gave them before any of them is renamed."""
    importlib.import_module("maps." + mapName).build(root)
    edits.recordMap(engine.handleOf(root))
    view = _Kivra.ObjectChildrenView(engine.handleOf(root))
    targets = []
    for name, found in sorted(changed.items()):
        if name in view:
            targets.append((view[name], found))
        else:
            _Kivra.writeLog("The saved map %s changes %s, which its script no longer builds" % (mapName, name))
    for name in removed:
        if name in view:
            engine.Obj(view[name]).murder()
    for handle, found in targets:
        _apply(handle, found, mapName)
    for module, pattern, found in placed:
        if not _MODULE_NAME.match(module) or not _IDENTIFIER.match(pattern):
            raise ValueError("Not a pattern: %r.%r" % (module, pattern))
        made = getattr(importlib.import_module(module), pattern)(engine.handleOf(root), "")
        handle = made[0]
        edits.keepPattern(handle, module, pattern)
        _apply(handle, found, mapName)
