"""Checks of the module _Kivra, run inside the engine's interpreter. Every
function named check_* is one case; it raises AssertionError on failure."""

import _Kivra
from _Kivra import Handle_, IReflectedThing, ObjectChildrenView, Vec4

R = _Kivra._ReflectionInstance()
Probe = R.get("PyProbe")
Leaf = R.get("PyLeaf")
Object = R.get("Object")
cremate = R.get("cremateDeadObjects")


def raises(exc, fn, *args):
    try:
        fn(*args)
    except exc as e:
        return e
    raise AssertionError("%s not raised" % exc.__name__)


def named(cls, name, parent=None):
    h = cls(())
    cls.setName((h, name))
    if parent is not None:
        cls.setParent((h, parent))
    return h


def check_module_names():
    for name in ("OutputDebugString", "Handle_", "IReflectedThing", "ObjectChildrenIterator",
                 "ObjectChildrenView", "_ReflectionSystem", "_ReflectionInstance", "writeLog", "Vec4"):
        assert hasattr(_Kivra, name), name
    assert R.get("PyProbe") is not None
    assert _Kivra._ReflectionInstance().get("PyProbe").name == "PyProbe"
    raises(RuntimeError, IReflectedThing)  # only the engine makes them


def check_handles():
    a, b = Handle_(), Handle_()
    assert a == b and not (a != b)
    assert a.__bool__() is False and not a
    assert a._getType() is None
    assert hash(a) == 0 and a.__hash__() == 0

    h = Probe(())
    same = Probe.getHandle((h,))
    assert same is not h and same == h and hash(same) == hash(h) and hash(h) > 0
    assert h != a and h.__bool__() is True and h
    assert not (h == 5) and h != 5
    t = h._getType()
    assert t.name == "PyProbe" and t.qualifiedName == "PyProbe"
    assert t.isSubclassOf(Object) and not Object.isSubclassOf(t)
    assert Leaf.isSubclassOf(Probe)

    Probe.murder((h,))
    assert h, "a murdered object resolves until its cremation"
    cremate(())
    assert not h and h._getType() is None


def check_reflected_calls():
    h = Probe(())
    add = Probe.add
    assert add.name == "add" and add.qualifiedName == "PyProbe::add"
    assert Probe.add((h, 40, 2)) == 42 and type(Probe.add((h, 1, 1))) is int
    assert Probe.add([h, 1, 2]) == 3
    assert Probe.setName((h, "x")) is None

    cases = [
        ((h, 1), "CALL_FAILURE: WRONG_ARGUMENT_COUNT"),
        ((1, 2, 3), "CALL_FAILURE: THIS_POINTER_ARG_NOT_A_HANDLE"),
        ((Object(()), 1, 2), "CALL_FAILURE: BAD_THIS_POINTER"),
        ((Handle_(), 1, 2), "CALL_FAILURE: BAD_THIS_POINTER"),
        ((h, "one", 2), "CALL_FAILURE: WRONG_ARGUMENT_TYPE"),
        ((h, 1, 2, 3, 4, 5), "CALL_FAILURE: WRONG_ARGUMENT_COUNT"),  # six: refused before packing
    ]
    for args, detail in cases:
        e = raises(RuntimeError, add, args)
        assert str(e) == "Call to FUNCTION add failed: " + detail, (args, str(e))

    raises(TypeError, lambda: add(h, 1))  # arguments come as one sequence
    raises(TypeError, lambda: add(5))  # which must have a length
    raises(AttributeError, setattr, add, "name", "other")

    # Unknown attributes read as None, as does an unknown member by name.
    assert Probe.noSuchMember is None and Probe.getMember("noSuchMember") is None
    # Neither the records nor the module Kivra know it: None, no exception.
    assert R.get("NoSuchTypeAnywhere") is None

    # A class record called makes an object whatever the arguments.
    made = Leaf((1, 2))
    assert type(made) is Handle_ and made._getType().name == "PyLeaf"
    assert Leaf.construct_()._getType().name == "PyLeaf"


def check_values_cross_unchanged():
    h = Probe(())

    def echo(v):
        return Probe.echo((h, v))

    assert echo(None) is None
    assert echo(True) is True and echo(False) is False
    assert echo(7) == 7 and type(echo(7)) is int
    assert echo(-2 ** 63) == -2 ** 63
    raises(OverflowError, echo, 2 ** 63)
    assert echo(0.5) == 0.5 and type(echo(0.5)) is float
    assert echo(0.1) == 0.10000000149011612  # single precision on the way in
    assert echo(1e300) == float("inf")
    assert echo("a\0b") == "a\0b" and len(echo("a\0b")) == 3
    assert echo("h\u00e9llo \u4e16") == "h\u00e9llo \u4e16"
    assert echo("\udcff") == "\udcff"  # a byte that is not UTF-8 survives
    t = (1, 2, 3, 4)
    assert echo(t) is t  # tuples stay Python objects
    b = b"raw"
    assert echo(b) is b
    assert echo(check_values_cross_unchanged) is check_values_cross_unchanged
    v = Vec4(1, 2, 3, 4)
    r = echo(v)
    assert type(r) is Vec4 and r == v and r is not v
    assert echo(h) == h and type(echo(h)) is Handle_
    assert type(echo(Probe)) is IReflectedThing and echo(Probe).name == "PyProbe"
    assert Probe.getTurn((h,)) == (0.5, 0.25, 0.125, 1.0)
    # String parameters take only text.
    e = raises(RuntimeError, Probe.setLabel, (h, 5))
    assert str(e).endswith("WRONG_ARGUMENT_TYPE")
    Probe.setLabel((h, "\udcfe\u00e9"))
    assert Probe.getLabel((h,)) == "\udcfe\u00e9"


def check_properties():
    h = Probe(())
    assert Probe.setPropertyValue((h, "speed", 2.5, False)) is None
    assert Probe.getPropertyValue((h, "speed")) == 2.5
    assert Probe.getSpeed((h,)) == 2.5
    e = raises(RuntimeError, Probe.getPropertyValue, (h, "nothing"))
    assert "NO_SUCH_PROPERTY" in str(e)
    Probe.setPosition((h, Vec4(1, 2)))
    assert Probe.getPosition((h,)) == Vec4(1, 2, 0, 0)


def check_children_view():
    root = named(Probe, "root")
    kids = [named(Leaf, "k%d" % i, root) for i in range(3)]
    sub = named(Leaf, "sub", kids[1])
    view = ObjectChildrenView(root)

    assert list(view.itervalues()) == kids and list(view.values()) == kids
    assert view["k1/sub"] == sub and view["k1"] == kids[1] and view["."] == root
    assert view["k1/.."] == root
    assert "k1/sub" in view and view.has_key("k1/sub")
    assert "k1/none" not in view and not view.has_key("none")
    e = raises(KeyError, view.__getitem__, "k1/none")
    assert e.args[0] == "Child k1/none not found in <Handle>"

    empty = ObjectChildrenView()
    assert list(empty.itervalues()) == []
    for fn in (empty.__getitem__, empty.has_key, empty.__contains__):
        e = raises(ValueError, fn, "x")
        assert str(e) == "Attempt to locate children of a dead object"

    childless = ObjectChildrenView(sub)
    assert list(childless.itervalues()) == []
    e = raises(StopIteration, childless.itervalues().next)
    assert str(e) == "Stop Iteration"


def check_children_iterator_copies():
    root = named(Probe, "root")
    kids = [named(Leaf, "k%d" % i, root) for i in range(3)]
    it = ObjectChildrenView(root).itervalues()
    assert next(it) == kids[0]
    assert list(it) == kids[1:]  # a for loop walks a copy...
    assert it.next() == kids[1]  # ...and leaves the iterator where it was
    assert it.__next__() == kids[2]
    raises(StopIteration, it.next)
    raises(StopIteration, it.next)


def check_children_change_while_iterating():
    root = named(Probe, "root")
    other = named(Probe, "other")
    kids = [named(Leaf, "k%d" % i, root) for i in range(4)]

    # Moving every child away while walking them: each is seen once.
    seen = []
    for child in ObjectChildrenView(root).itervalues():
        seen.append(child)
        Leaf.setParent((child, other))
        named(Leaf, "late", root)  # and adding new ones
    assert seen == kids
    assert [c for c in ObjectChildrenView(root).itervalues()] != kids

    # Children cremated meanwhile are skipped, never yielded as dead handles.
    it = ObjectChildrenView(other).itervalues()
    assert next(it) == kids[0]
    Leaf.murder((kids[1],))
    Leaf.murder((kids[3],))
    cremate(())
    assert list(it) == [kids[2]]

    # The viewed object itself cremated: a new walk ends at once.
    Probe.murder((other,))
    cremate(())
    assert list(ObjectChildrenView(other).itervalues()) == []
    raises(ValueError, ObjectChildrenView(other).__getitem__, "k0")


def check_vec4():
    assert Vec4() == Vec4(0, 0, 0, 0) and Vec4(1) == Vec4(1, 0, 0, 0)
    v = Vec4(1, 2)
    assert (v.x, v.y, v.z, v.w) == (1, 2, 0, 0)
    v.x = 2
    assert v.r == 2 and v.s == 2
    v.a = 5
    assert v.w == 5 and v.q == 5
    assert Vec4(1, 2, 3, 4) + Vec4(1, 1, 1, 1) == Vec4(2, 3, 4, 5)
    assert Vec4(1, 2, 3, 4) - Vec4(1, 1, 1, 1) == Vec4(0, 1, 2, 3)
    assert Vec4(1, 2, 3, 4) * 2 == Vec4(2, 4, 6, 8) == 2 * Vec4(1, 2, 3, 4)
    assert Vec4(1, 2, 3, 4) * 0.5 == Vec4(0.5, 1, 1.5, 2) == 0.5 * Vec4(1, 2, 3, 4)
    assert Vec4(1, 2, 3, 4) * Vec4(2, 2, 3, 0) == Vec4(2, 4, 9, 0)
    u = Vec4(1, 1, 1, 1)
    before = u
    u += Vec4(1, 2, 3, 4)
    assert u is before and u == Vec4(2, 3, 4, 5)
    u -= Vec4(2, 3, 4, 5)
    assert u is before and u == Vec4()
    assert Vec4(1, 2, 3, 4).dot(Vec4(1, 1, 1, 1)) == 6
    assert Vec4(1, 0, 0, 5).cross(Vec4(0, 1, 0, 7)) == Vec4(0, 0, 1, 0)
    assert Vec4(3, 4).magnitude() == 5 and Vec4(0, 0, 0, 2).magnitude() == 2
    assert Vec4(1, 2, 3, 4).magnitudeSquared() == 30
    z = Vec4(0, 0, 0, 1e-7)
    assert z.normalize() is None and z.w == Vec4(0, 0, 0, 1e-7).w
    n = Vec4(0, 3, 0, 4)
    n.normalize()
    assert abs(n.y - 0.6) < 1e-6 and abs(n.w - 0.8) < 1e-6
    c = Vec4(5e-7, -5e-7, 1e-6, 0.5)
    c.clamp()
    assert (c.x, c.y) == (0, 0) and c.z != 0 and c.w == 0.5
    c.reset()
    assert (c.x, c.y, c.z, c.w) == (0, 0, 0, 0)
    assert Vec4(1, 2, 3, 4) == Vec4(1, 2, 3, 4.0000005)
    assert Vec4(1, 2, 3, 4) != Vec4(1, 2, 3, 4.1)
    assert not (Vec4() == 0)
    raises(TypeError, lambda: Vec4() + 1)
    raises(TypeError, lambda: Vec4() * "x")
    assert repr(Vec4(1, 2.5)) == "Vec4(1, 2.5, 0, 0)"


def check_errors_from_engine_code_reach_the_script():
    h = Probe(())
    raises(ZeroDivisionError, Probe.spawn, (h, "patterns", "broken"))
    raises(ModuleNotFoundError, Probe.spawn, (h, "no_such_module", "lamp"))
    raises(ValueError, Probe.spawn, (h, "../patterns", "lamp"))
    made = Probe.spawn((h, "patterns", "lamp"))
    assert Leaf.getName((made,)) == "spawned" and ObjectChildrenView(h)["spawned"] == made


def check_type_provider():
    thing = R.get("ScriptType")
    assert type(thing) is IReflectedThing
    assert thing.name == "ScriptType" and thing.qualifiedName == "Kivra::ScriptType"
    assert thing((1, 2, 3)) == 3
    assert R.get("ScriptClass").name == "ScriptClass"
