#include "reflection/python/PythonInternal.h"  // Python.h first

#include "reflection/python/PythonReflectedThing.h"

#include "core/memory/Allocators.h"
#include "reflection/runtime/SavedArguments.h"
#include "reflection/runtime/Variant.h"

#include <cstddef>
#include <functional>
#include <unordered_map>

using python_layer::PendingErrorGuard;
using python_layer::PyRef;

namespace {

// The identity of a Python object for the table of things: the object
// itself, or for a bound method its function and instance (every access of
// obj.method makes a new method object, and they should all be one thing).
struct ThingKey {
    const void* object;
    const void* self;

    bool operator==(const ThingKey& rhs) const noexcept { return object == rhs.object && self == rhs.self; }
};

struct ThingKeyHash {
    size_t operator()(const ThingKey& k) const noexcept {
        size_t h = std::hash<const void*>()(k.object);
        return h ^ (std::hash<const void*>()(k.self) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
    }
};

typedef std::unordered_map<ThingKey, const PythonReflectedThing*, ThingKeyHash> ThingTable;

// Never destroyed: things held by engine statics may go after it otherwise.
ThingTable& liveThings() {
    static ThingTable* table = new ThingTable();
    return *table;
}

ThingKey keyOf(PyObject* obj) {
    if (PyMethod_Check(obj))
        return ThingKey{PyMethod_GET_FUNCTION(obj), PyMethod_GET_SELF(obj)};
    return ThingKey{obj, nullptr};
}

// An attribute of `obj` as a String; empty (and no error left) when it is
// missing or not a str.
String textAttribute(PyObject* obj, const char* name) {
    PendingErrorGuard keepPending;
    String text;
    PyRef value(PyObject_GetAttrString(obj, name));
    if (!value || !python_layer::stringFromPython(value.get(), text))
        PyErr_Clear();
    return text;
}

}  // namespace

namespace python_layer {

ReflectorPtr reflectorForPythonObject(PyObject* obj) {
    if (!obj || obj == Py_None)
        return ReflectorPtr();
    Py_INCREF(obj);
    return PythonReflectedThing::forObject(PythonObject::steal(obj));
}

}  // namespace python_layer

ReflectorPtr PythonReflectedThing::forObject(const PythonObject& obj) {
    PyObject* o = obj.get();
    if (!o || o == Py_None)
        return ReflectorPtr();
    ThingKey key = keyOf(o);
    ThingTable& table = liveThings();
    auto it = table.find(key);
    if (it != table.end())
        return ReflectorPtr(it->second);
    const PythonReflectedThing* thing = new PythonReflectedThing(obj, key.object, key.self);
    table.emplace(key, thing);
    return ReflectorPtr(thing);
}

size_t PythonReflectedThing::liveCount() {
    return liveThings().size();
}

PythonReflectedThing::PythonReflectedThing(const PythonObject& obj, const void* keyObject, const void* keySelf)
    : pyObj(obj), keyObject(keyObject), keySelf(keySelf), refCount(0) {}

PythonReflectedThing::~PythonReflectedThing() = default;

void PythonReflectedThing::acquireRef() const {
    refCount.fetch_add(1, std::memory_order_relaxed);
}

void PythonReflectedThing::releaseRef() const {
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // Out of the table first: releasing the Python object may run Python
        // code that asks for things again.
        liveThings().erase(ThingKey{keyObject, keySelf});
        delete this;
    }
}

String PythonReflectedThing::toString() const {
    return String();
}

String PythonReflectedThing::getName() const {
    return textAttribute(pyObj.get(), "__name__");
}

String PythonReflectedThing::getQualifiedName() const {
    return textAttribute(pyObj.get(), "__module__") + "::"_s + textAttribute(pyObj.get(), "__name__");
}

ReflectorPtr PythonReflectedThing::getMember(const String& name) const {
    PendingErrorGuard keepPending;
    PyRef key(python_layer::stringToPython(name));
    PyRef member(key ? PyObject_GetAttr(pyObj.get(), key.get()) : nullptr);
    if (!member) {
        PyErr_Clear();
        return ReflectorPtr();
    }
    return python_layer::reflectorForPythonObject(member.get());
}

ErrorReturn<PropertyDesc> PythonReflectedThing::getProperty(const String&) const {
    return ErrorReturn<PropertyDesc>(PropertyDesc(), ErrorCode::NO_SUCH_PROPERTY);
}

ErrorReturn<Variant> PythonReflectedThing::do_call(SavedArguments& args) const {
    if (args.isOverfull())
        return ErrorReturn<Variant>(ErrorCode(ErrorCode::CALL_FAILURE, WRONG_ARGUMENT_COUNT));
    PendingErrorGuard keepPending;
    const size_t count = args.getArgCount();
    // The arguments go to the callee as a plain array (the vector call
    // protocol): no argument tuple is built for a callee that does not need
    // one.
    PyObject* arguments[maxCallArgs];
    size_t converted = 0;
    bool ok = true;
    for (; converted < count; ++converted) {
        arguments[converted] = python_layer::variantToPython(args[converted]);
        if (!arguments[converted]) {
            ok = false;
            break;
        }
    }
    ErrorReturn<Variant> out(ErrorCode::SUCCESS);
    if (ok) {
        PyRef result(PyObject_Vectorcall(pyObj.get(), arguments, converted, nullptr));
        ok = result && python_layer::variantFromPython(result.get(), out.value);
    }
    for (size_t i = 0; i < converted; ++i)
        Py_DECREF(arguments[i]);
    if (!ok) {
        python_layer::reportPythonError(__FILE__, __LINE__);
        return ErrorReturn<Variant>(ErrorCode(ErrorCode::CALL_FAILURE, 0));
    }
    return out;
}

Handle<Object> PythonReflectedThing::construct_a(IAllocator&, AllocationCategory&) const {
    return Handle<Object>();
}
