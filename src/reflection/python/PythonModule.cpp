// The Python module "_Kivra": how scripts see the engine.

#include "reflection/python/PythonBindings.h"  // Python.h and Boost.Python first

#include "core/math/Vector.h"
#include "core/memory/Allocators.h"
#include "core/object/Object.h"
#include "reflection/database/AutoReflector.h"
#include "reflection/database/DoxyElement.h"
#include "reflection/runtime/ObjectChildrenIterator.h"
#include "reflection/runtime/ObjectChildrenView.h"
#include "reflection/runtime/Reflection.h"

#include <cstdio>

namespace bp = boost::python;

namespace {

// ---- "Handle_" ---------------------------------------------------------------

uint32_t handleHash(const Handle<Object>& h) {
    return h.getId();
}

// ---- "IReflectedThing" -----------------------------------------------------------

// The class record's factory under the default allocation category: scripts
// have no way to name a category.
Handle<Object> constructFromScript(const ReflectorPtr& thing) {
    return thing->construct(defaultAllocationCategory);
}

// A member looked up by name on a thing: thing.name. A database record's
// members never change, so the wrapper found is kept in the instance's
// dictionary, where the next lookup of the name finds it as an ordinary
// attribute instead of coming here again.
bp::object memberAttribute(bp::back_reference<IReflectedThing&> self, bp::str name) {
    String text;
    if (!python_layer::stringFromPython(name.ptr(), text))
        bp::throw_error_already_set();
    ReflectorPtr member = self.get().getMember(text);
    bp::object wrapper(member);
    if (member && dynamic_cast<const DoxyElement*>(&self.get()) &&
        PyObject_GenericSetAttr(self.source().ptr(), name.ptr(), wrapper.ptr()) != 0)
        PyErr_Clear();
    return wrapper;
}

// Calls of a thing from scripts, thing((a, b)): the type's call slot goes
// straight here for the usual form (one positional argument, an instance
// of exactly "IReflectedThing"); any other form takes the binding's own
// path through "__call__", with its argument checks and messages.
PyTypeObject* thingType = nullptr;
ternaryfunc bindingCall = nullptr;

PyObject* callThingFromSlot(PyObject* self, PyObject* args, PyObject* kwargs) {
    if (kwargs || Py_TYPE(self) != thingType || !PyTuple_Check(args) || PyTuple_GET_SIZE(args) != 1)
        return bindingCall(self, args, kwargs);
    auto* inst = reinterpret_cast<bp::objects::instance<>*>(self);
    void* held = inst->objects ? inst->objects->holds(bp::type_id<IReflectedThing>(), false) : nullptr;
    if (!held)
        return bindingCall(self, args, kwargs);
    try {
        return callReflectedThingNative(*static_cast<IReflectedThing*>(held), PyTuple_GET_ITEM(args, 0));
    } catch (...) {
        bp::handle_exception();
        return nullptr;
    }
}

// ---- children --------------------------------------------------------------------

Handle<Object> nextChild(ObjectChildrenIterator& it) {
    Handle<Object> child;
    if (!it.next(child)) {
        PyErr_SetString(PyExc_StopIteration, "Stop Iteration");
        bp::throw_error_already_set();
    }
    return child;
}

// The view's errors: its object is gone, or the path names nothing.
void raiseViewError(const ObjectChildrenView& view, const String& path, const ErrorCode& code) {
    if (code.getCode() == ErrorCode::BAD_HANDLE) {
        PyErr_SetString(PyExc_ValueError, "Attempt to locate children of a dead object");
    } else {
        String where = view.getObject().toString();
        PyErr_Format(PyExc_KeyError, "Child %s not found in %s", path.toCString(), where.toCString());
    }
    bp::throw_error_already_set();
}

Handle<Object> viewGetItem(const ObjectChildrenView& view, const String& path) {
    ErrorReturn<Handle<Object>> r = view.getitem(path);
    if (!r.code.succeeded())
        raiseViewError(view, path, r.code);
    return r.value;
}

bool viewHasKey(const ObjectChildrenView& view, const String& path) {
    ErrorReturn<bool> r = view.has_key(path);
    if (!r.code.succeeded())
        raiseViewError(view, path, r.code);
    return r.value;
}

// ---- "_ReflectionSystem" --------------------------------------------------------

Reflection_* reflectionInstance() {
    return &Reflection();
}

// ---- "Vec4" ------------------------------------------------------------------------

template <int I>
float getComponent(const Vec4& v) {
    return v.v[I];
}

template <int I>
void setComponent(Vec4& v, float value) {
    v.v[I] = value;
}

template <int I>
void addComponentProperty(bp::class_<Vec4>& cls, const char* name) {
    cls.add_property(name, &getComponent<I>, &setComponent<I>);
}

Vec4 vecAdd(const Vec4& a, const Vec4& b) {
    return a + b;
}
Vec4 vecSub(const Vec4& a, const Vec4& b) {
    return a - b;
}
Vec4 vecScale(const Vec4& a, float f) {
    return a * f;
}
Vec4 vecScaleInt(const Vec4& a, int f) {
    return a * static_cast<float>(f);
}
Vec4 vecMul(const Vec4& a, const Vec4& b) {
    return a * b;
}
bp::object vecAddInPlace(bp::back_reference<Vec4&> self, const Vec4& b) {
    self.get() += b;
    return self.source();
}
bp::object vecSubInPlace(bp::back_reference<Vec4&> self, const Vec4& b) {
    self.get() -= b;
    return self.source();
}
bool vecEquals(const Vec4& a, const Vec4& b) {
    return a == b;
}
Vec4 vecCross(const Vec4& a, const Vec4& b) {
    return a.cross(b);
}
float vecDot(const Vec4& a, const Vec4& b) {
    return a.dot(b);
}
float vecMagnitude(const Vec4& a) {
    return a.magnitude();
}
float vecMagnitudeSquared(const Vec4& a) {
    return a.magnitudeSquared();
}
void vecClamp(Vec4& a) {
    a.clamp();
}
void vecReset(Vec4& a) {
    a.reset();
}
void vecNormalize(Vec4& a) {
    a.normalize();
}
// Not one of the module's operations, but a vector should show its values
// in the interpreter and in assertion messages.
String vecRepr(const Vec4& a) {
    char text[128];
    int n = std::snprintf(text, sizeof text, "Vec4(%g, %g, %g, %g)", a.x, a.y, a.z, a.w);
    return String::copyFrom(text, n > 0 ? static_cast<size_t>(n) : 0);
}

// ---- the enumerations --------------------------------------------------------------

// {qualified name: {enumerator: value}} for every enumeration of the engine's
// database, in declaration order, so that scripts name values rather than
// keep copies of them.
bp::dict enumerations() {
    bp::dict all;
    const AutoReflector::Database& database = AutoReflector::engineDatabase();
    for (size_t t = 0; t < database.enumCount; ++t) {
        const EnumNameTable& table = database.enums[t];
        bp::dict values;
        for (size_t i = 0; i < table.count; ++i)
            values[table.entries[i].name] = table.entries[i].value;
        all[table.qualifiedName] = values;
    }
    return all;
}

}  // namespace

BOOST_PYTHON_MODULE(_Kivra) {
    using namespace boost::python;

    def("OutputDebugString", &outputDebugStringFromPythonNone);
    def("OutputDebugString", &outputDebugStringFromPython);

    class_<Handle<Object>>("Handle_", init<>())
        .def("_getType", &getHandleType)
        .def(self == self)
        .def(self != self)
        // A real truth test under Python 3: `if handle:` asks whether the
        // object is still there.
        .def("__bool__", &handleIsValid)
        .def("__hash__", &handleHash);

    class_<IReflectedThing, ReflectorPtr, boost::noncopyable> thing("IReflectedThing", no_init);
    thing.add_property("name", &IReflectedThing::getName)
        .add_property("qualifiedName", &IReflectedThing::getQualifiedName)
        .def("getMember", &IReflectedThing::getMember)
        .def("isSubclassOf", &IReflectedThing::isSubclassOf)
        .def("construct_", &constructFromScript)
        .def("__getattr__", &memberAttribute)
        .def("__call__", &callReflectedThing);
    thingType = reinterpret_cast<PyTypeObject*>(thing.ptr());
    bindingCall = thingType->tp_call;
    if (bindingCall) {
        thingType->tp_call = &callThingFromSlot;
        PyType_Modified(thingType);
    }

    class_<ObjectChildrenIterator>("ObjectChildrenIterator", no_init)
        .def("__iter__", &ObjectChildrenIterator::iter)
        .def("next", &nextChild)
        .def("__next__", &nextChild);

    class_<ObjectChildrenView>("ObjectChildrenView", init<optional<Handle<Object>>>())
        .def("itervalues", &ObjectChildrenView::iter)
        .def("values", &ObjectChildrenView::iter)
        .def("__getitem__", &viewGetItem)
        .def("has_key", &viewHasKey)
        .def("__contains__", &viewHasKey);

    class_<Reflection_, boost::noncopyable>("_ReflectionSystem", no_init).def("get", &Reflection_::getType);

    def("_ReflectionInstance", &reflectionInstance, return_value_policy<reference_existing_object>());

    def("writeLog", &writeLogFromPython);
    def("_enumerations", &enumerations);

    class_<Vec4> vec("Vec4", init<optional<float, float, float, float>>());
    addComponentProperty<0>(vec, "x");
    addComponentProperty<1>(vec, "y");
    addComponentProperty<2>(vec, "z");
    addComponentProperty<3>(vec, "w");
    addComponentProperty<0>(vec, "r");
    addComponentProperty<1>(vec, "g");
    addComponentProperty<2>(vec, "b");
    addComponentProperty<3>(vec, "a");
    addComponentProperty<0>(vec, "s");
    addComponentProperty<1>(vec, "t");
    addComponentProperty<2>(vec, "p");
    addComponentProperty<3>(vec, "q");
    vec.def("__add__", &vecAdd)
        .def("__sub__", &vecSub)
        .def("__mul__", &vecScale)
        .def("__rmul__", &vecScale)
        .def("__mul__", &vecScaleInt)
        .def("__rmul__", &vecScaleInt)
        .def("__iadd__", &vecAddInPlace)
        .def("__isub__", &vecSubInPlace)
        .def("__eq__", &vecEquals)
        .def("__mul__", &vecMul)
        .def("dot", &vecDot)
        .def("cross", &vecCross)
        .def("magnitude", &vecMagnitude)
        .def("magnitudeSquared", &vecMagnitudeSquared)
        .def("clamp", &vecClamp)
        .def("reset", &vecReset)
        .def("normalize", &vecNormalize)
        .def("__repr__", &vecRepr);
}
