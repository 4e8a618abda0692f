#pragma once

#include <cstdint>
#include <vector>

// CPython's object record. PyObject is a typedef of it; only the Python layer
// sees its definition, so nothing here needs the Python headers.
struct _object;

class PythonObject;
class ReflectorPtr;
class String;
class Variant;

// The arithmetic types a Python value can be read as (Variant::get of a number
// or bool). `out` of PythonHooks::toNumber points at a value of the type named
// in the comment.
enum class PythonNumberTarget : uint8_t {
    Bool,    // bool
    Char,    // char (plain char: the binding may treat it as a character)
    Int8,    // signed char
    UInt8,   // unsigned char
    Int16,   // short
    UInt16,  // unsigned short
    Int32,   // int
    UInt32,  // unsigned int
    Int64,   // int64_t (long and long long)
    UInt64,  // uint64_t (unsigned long and unsigned long long)
    Float,   // float
    Double,  // double
};

// The seam between Variant and the embedded interpreter. The Python layer
// installs these once the interpreter runs; until then no Python object can
// exist, copies and releases of the null object do nothing, and every
// conversion of a Python value answers NOT_CONVERTIBLE.
//
// Every hook is called on the main thread and never throws: a Python error
// raised inside a hook is cleared there and reported as a false result.
struct PythonHooks {
    // Reference counting of a non-null object.
    void (*incRef)(_object* obj) = nullptr;
    void (*decRef)(_object* obj) = nullptr;

    // Converts with the binding's registered converter for the target. False
    // when the converter does not accept the object or the value is out of
    // the target's range.
    bool (*toNumber)(_object* obj, PythonNumberTarget target, void* out) = nullptr;
    // The text of Python's str() of the object. When str() raises, the
    // error is kept for the script call being served (if any), which then
    // fails with it.
    bool (*toText)(_object* obj, String& out) = nullptr;
    // An object of length 4 whose items 0 to 3 convert to float.
    bool (*toFloat4)(_object* obj, float out[4]) = nullptr;
    // The reflected thing that wraps the object (a callable handed to the
    // engine becomes callable from it this way).
    bool (*toReflector)(_object* obj, ReflectorPtr& out) = nullptr;
    // Any Variant that does not already hold a Python object, as a Python
    // value (None, int, bool, float, str, Handle_, Vec4, ...).
    bool (*fromVariant)(const Variant& value, PythonObject& out) = nullptr;
};

// Replaces the installed hooks (copied). Install an empty PythonHooks to
// remove them, for instance before the interpreter is finalised: releases of
// objects that outlive it then do nothing.
void installPythonHooks(const PythonHooks& hooks);

namespace object_detail {
extern PythonHooks thePythonHooks;
}

inline const PythonHooks& pythonHooks() noexcept {
    return object_detail::thePythonHooks;
}

// One counted reference to a Python object, or nothing (null). This is what a
// Variant holds as VT_PYTHON. Copying takes a reference and destruction gives
// it back, through the installed hooks.
class PythonObject {
public:
    PythonObject() noexcept : obj(nullptr) {}
    PythonObject(const PythonObject& rhs) noexcept : obj(rhs.obj) { incRef(obj); }
    PythonObject(PythonObject&& rhs) noexcept : obj(rhs.obj) { rhs.obj = nullptr; }
    PythonObject& operator=(const PythonObject& rhs) noexcept {
        incRef(rhs.obj);  // before the release: self-assignment stays safe
        decRef(obj);
        obj = rhs.obj;
        return *this;
    }
    PythonObject& operator=(PythonObject&& rhs) noexcept {
        if (this != &rhs) {
            decRef(obj);
            obj = rhs.obj;
            rhs.obj = nullptr;
        }
        return *this;
    }
    ~PythonObject() { decRef(obj); }

    // Takes a new reference to `o` (a borrowed reference from the C API).
    static PythonObject borrow(_object* o) noexcept {
        incRef(o);
        return PythonObject(o);
    }
    // Adopts the reference the caller owns (a new reference from the C API).
    static PythonObject steal(_object* o) noexcept { return PythonObject(o); }

    _object* get() const noexcept { return obj; }
    // Hands the reference to the caller and leaves this null.
    _object* release() noexcept {
        _object* o = obj;
        obj = nullptr;
        return o;
    }
    bool isNull() const noexcept { return obj == nullptr; }
    explicit operator bool() const noexcept { return obj != nullptr; }

    // Identity of the object.
    bool operator==(const PythonObject& rhs) const noexcept { return obj == rhs.obj; }
    bool operator!=(const PythonObject& rhs) const noexcept { return obj != rhs.obj; }

private:
    explicit PythonObject(_object* o) noexcept : obj(o) {}
    static void incRef(_object* o) noexcept;
    static void decRef(_object* o) noexcept;

    _object* obj;
};

inline void PythonObject::incRef(_object* o) noexcept {
    if (o) {
        auto hook = pythonHooks().incRef;
        if (hook)
            hook(o);
    }
}

inline void PythonObject::decRef(_object* o) noexcept {
    if (o) {
        auto hook = pythonHooks().decRef;
        if (hook)
            hook(o);
    }
}
