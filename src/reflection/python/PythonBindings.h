#pragma once

// Internal to the Boost.Python sources of the Python layer (the module, its
// operations and the conversions): how the binding holds the engine's types,
// and the engine operations behind the names of "_Kivra". Every other source
// stays free of Boost.Python (boost/python/errors.hpp alone is cheap): it
// costs seconds and hundreds of megabytes per translation unit to compile.

#include "reflection/python/PythonInternal.h"  // Python.h first

#include "core/base/String.h"
#include "core/object/Handle.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/ReflectorPtr.h"

// The binding keeps a Python "IReflectedThing" object's thing in a
// ReflectorPtr (one counted reference for the object's life). It finds the
// pointee through these two.
inline IReflectedThing* get_pointer(const ReflectorPtr& p) {
    // Every operation of the interface is const; the binding only wants a
    // plain pointer to hand to them.
    return const_cast<IReflectedThing*>(p.get());
}

#include <boost/python.hpp>

namespace boost {
namespace python {
template <>
struct pointee<ReflectorPtr> {
    typedef IReflectedThing type;
};
}  // namespace python
}  // namespace boost

// The module's entry, defined by the module's source; initPython registers it
// with the interpreter before start-up.
extern "C" PyObject* PyInit__Kivra();

// ---- engine operations behind the module's names ---------------------------

// "__call__" of "IReflectedThing": each item of the sequence `args` becomes
// one Variant argument (at most five; more raise RuntimeError "Call to %s
// failed: CALL_FAILURE: WRONG_ARGUMENT_COUNT" before anything is packed), then
// do_call. A failed call raises RuntimeError "Call to %s failed: %s"; a
// success answers the result converted to Python.
boost::python::object callReflectedThing(const ReflectorPtr& thing, boost::python::object args);
// The same call on a thing and the sequence of its arguments; answers a new
// reference. Errors are thrown as callReflectedThing throws them.
PyObject* callReflectedThingNative(const IReflectedThing& thing, PyObject* sequence);

// "_getType" of "Handle_": the object's class record, null (None) when the
// handle does not resolve.
ReflectorPtr getHandleType(const Handle<Object>& h);

// "__bool__" of "Handle_": whether the handle resolves (a murdered object
// counts until its cremation).
bool handleIsValid(const Handle<Object>& h);

// None as a parameter type of the module's functions: only None converts to
// it (registered with the other conversions).
struct PythonNone {};

// "OutputDebugString": the text of a str to the debugger output as it stands
// (no line feed added); None writes nothing. Two overloads, so that anything
// else raises the binding's own argument error (ArgumentError, a TypeError).
void outputDebugStringFromPython(const String& text);
void outputDebugStringFromPythonNone(PythonNone);

// "writeLog": one log line at I_INFO.
void writeLogFromPython(const String& text);
