#pragma once

#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/PythonObject.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// A Python object (a function, a bound method, a class, any callable) seen
// through the reflected-thing interface, so the engine can hold it as a
// ReflectorPtr and call it like any reflected function: triggers, event and
// command functions, message handlers written in Python.
//
// Made only by forObject (getReflectorForPythonObject), which keeps one thing
// per Python object while anyone holds it. Reference-counted: the last
// ReflectorPtr deletes it and releases the Python object.
//
// Calls convert each argument with the Variant-to-Python conversion, call the
// object with them as positional arguments and convert the result back. A
// Python error during a call is caught here: its traceback is reported as a
// non-critical assertion and the call answers CALL_FAILURE. Nothing else
// raises either: a missing "__name__" reads as the empty name.
class PythonReflectedThing : public IReflectedThing {
public:
    // The thing of `obj`: the one that already wraps it while it lives,
    // otherwise a new one. Null for a null object or None.
    static ReflectorPtr forObject(const PythonObject& obj);

    // Things alive now (for leak checks).
    static size_t liveCount();

    const PythonObject& getPythonObject() const { return pyObj; }

    // ---- IReflectedThing ------------------------------------------------------

    // The empty String.
    String toString() const override;
    // The object's "__name__" (empty when it has none).
    String getName() const override;
    // "__module__", "::", "__name__" (each part empty when missing).
    String getQualifiedName() const override;
    Kind getKind() const override { return FUNCTION; }
    IReflectionProvider* getReflectionProvider() const override { return nullptr; }
    ReflectorPtr getEnclosingScope() const override { return ReflectorPtr(); }
    String getDefinitionLocation() const override { return String(); }
    // The object's attribute of that name as a reflected thing; null when it
    // has none (no Python error is left behind).
    ReflectorPtr getMember(const String& name) const override;
    MemberList getMemberList() const override { return MemberList(); }
    PropertyList getPropertyList() const override { return PropertyList(); }
    // NO_SUCH_PROPERTY with an empty description.
    ErrorReturn<PropertyDesc> getProperty(const String& name) const override;
    ~PythonReflectedThing() override;
    ReflectorPtr getOverriddenThing() const override { return ReflectorPtr(); }
    size_t getArgCount() const override { return 0; }
    TypeDescription getReturnType() const override { return nullptr; }
    TypeDescription getArgType(size_t) const override { return nullptr; }
    // Calls the object with args[0 .. count) (see above). SUCCESS with the
    // converted result (None gives VT_INVALID), or CALL_FAILURE (detail 0)
    // after reporting the Python error.
    ErrorReturn<Variant> do_call(SavedArguments& args) const override;
    // Nothing is constructed: the invalid handle.
    Handle<Object> construct_a(IAllocator& allocator, AllocationCategory& category) const override;
    bool isSubclassOf(const ReflectorPtr&) const override { return false; }

private:
    PythonReflectedThing(const PythonObject& obj, const void* keyObject, const void* keySelf);
    PythonReflectedThing(const PythonReflectedThing&) = delete;
    PythonReflectedThing& operator=(const PythonReflectedThing&) = delete;

    void acquireRef() const override;
    void releaseRef() const override;

    PythonObject pyObj;
    // The identity under which forObject finds this thing: the object, or a
    // bound method's function and instance.
    const void* keyObject;
    const void* keySelf;
    mutable std::atomic<uint32_t> refCount;
};
