"""What the level editor remembers of the objects of a map, for saving it.

Every object of a loaded map, and every part below it (components, child
entities), carries an Edits record as its pattern object: the module and
pattern that built it (None for what the map's own script built) and the
names of its properties changed since (_editedProps), which
Object.setPropertyValue(..., markForSaving=True) fills, and the name the
object was built with (name): a saved map finds every object by that name
and renames the ones that have been renamed since (by the editor, a script
or the console). The map root's record also lists the names of the objects
the map's script built (baseNames), so a saved map knows which of them were
deleted."""

import _Kivra

import engine


class Edits:
    def __init__(self, module=None, pattern=None, name=None):
        self.module = module
        self.pattern = pattern
        self.name = name
        self._editedProps = set()
        self.baseNames = None


def of(handle):
    """The object's Edits record, or None."""
    pattern = engine.Obj(handle).getPattern()
    return pattern if isinstance(pattern, Edits) else None


def children(handle):
    return list(_Kivra.ObjectChildrenView(engine.handleOf(handle)).itervalues())


def builtName(handle):
    """The name the object was built with (its name now when it has no
    record of it)."""
    record = of(handle)
    if record is not None and record.name is not None:
        return record.name
    return engine.Obj(handle).getName()


def keepPattern(handle, module, pattern):
    """The object was built by module.pattern: it and each part below it get
    a record of their own (each part's edited properties are its own)."""
    engine.Obj(handle).setPattern(Edits(module, pattern, engine.Obj(handle).getName()))
    _recordParts(handle, replace=True)


def _recordParts(handle, replace):
    for child in children(handle):
        record = of(child)
        if replace or record is None:
            engine.Obj(child).setPattern(Edits(name=engine.Obj(child).getName()))
        elif record.name is None:
            record.name = engine.Obj(child).getName()
        _recordParts(child, replace)


def recordMap(root):
    """After the map's own script: its objects and their parts get records,
    and the root the names of those objects. Records already there stay."""
    rootRecord = of(root)
    if rootRecord is None:
        rootRecord = Edits()
        engine.Obj(root).setPattern(rootRecord)
    if rootRecord.baseNames is None:
        rootRecord.baseNames = [engine.Obj(child).getName() for child in children(root)]
    _recordParts(root, replace=False)
