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


def levelOf(thing):
    """The level (Coordinator) that holds `thing`, as an Obj, or None."""
    level = Obj(thing).getAncestorOfType(classRecord("Coordinator"))
    return Obj(level) if level else None


def Vec4(x=0.0, y=0.0, z=0.0, w=0.0):
    """The engine's Vec4 from any four numbers (w is 0 for a direction or a
    size, 1 for a point)."""
    return _Kivra.Vec4(float(x), float(y), float(z), float(w))


def placed(parent, name, position, scale=None, orientation=None, className="Entity"):
    """A new entity under `parent` with a "transform" at `position` (x, y, z),
    scaled by `scale` (x, y, z) and turned by `orientation` (r, i, j, k) when
    given, its load step run."""
    thing = entity(parent, name, className)
    transform = addComponent(thing, "transform", "TransformComponent")
    transform.setPosition(Vec4(position[0], position[1], position[2], 1.0))
    if orientation is not None:
        transform.setOrientation(orientation)
    if scale is not None:
        transform.setScale(Vec4(*scale))
    transform.onLoadComplete()
    return thing


def worldModel(thing, meshName, textureName):
    """A "graphics2" model of `meshName` in `textureName` on `thing`, drawn in
    the world layer, its load step run."""
    graphics = addComponent(thing, "graphics2", "ModelGraphicsComponent2")
    graphics.setMeshName(meshName)
    graphics.setTextureName(textureName)
    graphics.setLayer(Layer.WORLD)
    graphics.onLoadComplete()
    return graphics


class Enumeration:
    """One of the engine's enumerations: each enumerator an int attribute
    (engine.Layer.SCREEN), as the engine's own generated name tables give
    them."""

    def __init__(self, qualifiedName, values):
        self.qualifiedName = qualifiedName
        self._values = dict(values)
        for name, value in self._values.items():
            setattr(self, name, value)

    def nameOf(self, value):
        """The first enumerator with that value; ValueError when none has it."""
        for name, v in self._values.items():
            if v == value:
                return name
        raise ValueError("%s has no enumerator of value %r" % (self.qualifiedName, value))

    def __repr__(self):
        return "<enumeration %s>" % self.qualifiedName


_enumerations = {q: Enumeration(q, values) for q, values in _Kivra._enumerations().items()}


def enumeration(qualifiedName):
    """The enumeration of that qualified name ("PlayerPhysics::Direction");
    NameError when the engine has none."""
    found = _enumerations.get(qualifiedName)
    if found is None:
        raise NameError("The engine has no enumeration named %r" % (qualifiedName,))
    return found


def _exportEnumerations():
    """Each enumeration is also a name of this module by its own last name
    (Layer, VolumeType, WindowCoordinateSystem, ...), unless two share that
    name or the module already has it: those are asked for by their
    qualified names."""
    byName = {}
    for qualifiedName, found in _enumerations.items():
        byName.setdefault(qualifiedName.split("::")[-1], []).append(found)
    module = globals()
    for name, found in byName.items():
        if len(found) == 1 and name not in module:
            module[name] = found[0]


_exportEnumerations()
