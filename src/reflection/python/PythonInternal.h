#pragma once

// Internal to the Python layer (the sources named Python*.cpp): what its
// translation units share at the level of the interpreter's C API. Engine
// code includes PythonIntegration.h instead.
//
// Include this header first: Python.h has to come before the standard
// headers.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "core/base/String.h"
#include "core/object/Handle.h"
#include "reflection/runtime/ReflectorPtr.h"

class Object;
class Variant;

namespace python_layer {

// One owned reference (a "new reference" of the C API), released at scope
// end. Null is allowed.
class PyRef {
public:
    PyRef() noexcept : obj(nullptr) {}
    explicit PyRef(PyObject* owned) noexcept : obj(owned) {}
    PyRef(const PyRef&) = delete;
    PyRef& operator=(const PyRef&) = delete;
    PyRef(PyRef&& rhs) noexcept : obj(rhs.obj) { rhs.obj = nullptr; }
    PyRef& operator=(PyRef&& rhs) noexcept {
        if (this != &rhs) {
            Py_XDECREF(obj);
            obj = rhs.obj;
            rhs.obj = nullptr;
        }
        return *this;
    }
    ~PyRef() { Py_XDECREF(obj); }

    static PyRef borrow(PyObject* o) noexcept {
        Py_XINCREF(o);
        return PyRef(o);
    }

    PyObject* get() const noexcept { return obj; }
    PyObject* release() noexcept {
        PyObject* o = obj;
        obj = nullptr;
        return o;
    }
    explicit operator bool() const noexcept { return obj != nullptr; }

private:
    PyObject* obj;
};

// Sets aside a Python error that was already pending when engine code was
// entered (the caller may be handling one), so that work done meanwhile
// neither trips over it nor clears it, and restores it at scope end.
class PendingErrorGuard {
public:
    PendingErrorGuard() noexcept { PyErr_Fetch(&type, &value, &traceback); }
    ~PendingErrorGuard() {
        if (type)
            PyErr_Restore(type, value, traceback);
    }
    PendingErrorGuard(const PendingErrorGuard&) = delete;
    PendingErrorGuard& operator=(const PendingErrorGuard&) = delete;

private:
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
};

// ---- values ---------------------------------------------------------------

// A String as a Python str: its bytes decoded as UTF-8, bytes that are not
// UTF-8 kept as lone surrogates (so they come back unchanged), embedded zero
// bytes included. New reference, or null with a Python error set.
PyObject* stringToPython(const String& s);

// The text of a Python str (or subclass) as UTF-8, the surrogates of
// stringToPython turned back into their bytes. False with a Python error set
// when `obj` is not a str or cannot be encoded.
bool stringFromPython(PyObject* obj, String& out);

// A Variant as a Python value (None, int, bool, float, "IReflectedThing",
// "Handle_", str, "Vec4", the held object itself, or a 4-tuple for a
// quaternion). New reference, or null with TypeError "Variant type %s not
// convertible to Python" (the module's classes are not registered yet) set.
PyObject* variantToPython(const Variant& v);

// A Python value as a Variant, first match: None, bool, int (OverflowError
// beyond 64 bits), float (narrowed to single precision, as scripts always
// got it), str, "Handle_", "Vec4", "IReflectedThing", anything else held as
// the Python object itself. False with a Python error set on failure.
bool variantFromPython(PyObject* obj, Variant& out);

// A handle as a Python "Handle_" (new reference); the binding's error
// exception when the module's classes are not registered yet.
PyObject* handleToPython(const Handle<Object>& h);
// The handle inside a Python "Handle_", or null for anything else.
const Handle<Object>* handleFromPython(PyObject* obj);

// Registers the conversions of String and Variant with the binding; once,
// at start-up.
void registerConverters();

// ---- errors ---------------------------------------------------------------

// Sets a Python error of class `type` with a text that may hold any bytes.
void setPythonError(PyObject* type, const String& text);
// setPythonError, then throws the binding's error exception.
[[noreturn]] void raisePythonError(PyObject* type, const String& text);

// Takes the pending Python error and reports it as a non-critical assertion,
// its traceback as the message, at the given source position.
void reportPythonError(const char* file, int line);

// The text of a pending Python error for a log line, taking the error.
String takePythonErrorText();

// The Python error that made a script value's text unreadable (its str()
// raised), kept for the script call that is reading its arguments. Engine
// code reads texts through Variant, which only answers NOT_CONVERTIBLE; a
// call from a script holds one of these scopes, and when the call fails the
// script gets the error its own str() raised, not a generic failure. Scopes
// nest with script calls; outside every scope such an error is dropped.
class ConversionErrorScope {
public:
    ConversionErrorScope() noexcept;
    ~ConversionErrorScope();
    ConversionErrorScope(const ConversionErrorScope&) = delete;
    ConversionErrorScope& operator=(const ConversionErrorScope&) = delete;

    // Makes the kept error pending again; false (nothing pending) when none
    // was kept in this scope.
    bool restore() noexcept;

    // Takes the pending Python error into the innermost scope (replacing an
    // earlier one), or clears it when no scope is open.
    static void keepPending() noexcept;

private:
    ConversionErrorScope* outer;
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
};

// ---- reflected things -------------------------------------------------------

// The reflected thing of a Python object (see getReflectorForPythonObject).
// Null for None. Never fails.
ReflectorPtr reflectorForPythonObject(PyObject* obj);

}  // namespace python_layer
