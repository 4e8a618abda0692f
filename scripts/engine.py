"""Engine objects as the game's scripts like to see them.

The module _Kivra gives scripts handles ("Handle_") and class records; a
member is called through its record with the receiver first:
Coordinator.setLevelName((level, "Beta")). Obj wraps a handle so the same
call reads level.setLevelName("Beta").
"""

import _Kivra

_reflection = _Kivra._ReflectionInstance()


def classRecord(className):
    """The engine's class record of that name; NameError when there is none."""
    record = _reflection.get(className)
    if record is None:
        raise NameError("The engine has no class named %r" % (className,))
    return record


def handleOf(thing):
    """The Handle_ of an Obj, or the thing itself."""
    return thing.handle if isinstance(thing, Obj) else thing


class Obj:
    """An engine object: reflected members are called as methods, with Obj
    arguments passed as their handles. Results come back as the engine gives
    them (handles stay Handle_; wrap them in Obj to call their members)."""

    __slots__ = ("handle",)

    def __init__(self, handle):
        self.handle = handleOf(handle)

    def __getattr__(self, memberName):
        record = self.handle._getType()
        if record is None:
            raise ReferenceError("The object no longer exists (calling %s)" % memberName)
        member = record.getMember(memberName)
        if member is None:
            raise AttributeError("%s has no member %s" % (record.name, memberName))
        handle = self.handle

        def call(*args):
            return member((handle,) + tuple(handleOf(a) for a in args))

        return call

    def __bool__(self):
        return bool(self.handle)

    def __eq__(self, other):
        return self.handle == handleOf(other)

    def __hash__(self):
        return hash(self.handle)

    def __repr__(self):
        record = self.handle._getType()
        return "<Obj %s>" % (record.name if record is not None else "(dead)")


def new(className, name=None, parent=None):
    """A new object of that class, named and placed under `parent` if given."""
    obj = Obj(classRecord(className)(()))
    if name:
        obj.setName(name)
    if parent is not None:
        obj.setParent(parent)
    return obj


def entity(parent, name, className="Entity"):
    """A new entity (or map root, ...) under `parent`."""
    return new(className, name, parent)


def addComponent(entity, key, className):
    """A new component of that class on `entity` under `key`, made by the
    level's manager of the key; fails when the entity is in no level or the
    key has no manager."""
    handle = Obj(entity).addComponentRP(key, classRecord(className))
    if not handle:
        raise RuntimeError("Could not add a %s under %r" % (className, key))
    return Obj(handle)
