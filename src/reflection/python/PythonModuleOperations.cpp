// The engine operations behind the names of the module "_Kivra".

#include "reflection/python/PythonBindings.h"  // Python.h and Boost.Python first

#include "core/base/Logger.h"
#include "core/object/EngineActivity.h"
#include "core/object/Object.h"
#include "core/object/ObjectMap.h"
#include "platform/os/Debugger.h"
#include "reflection/runtime/SavedArguments.h"
#include "reflection/runtime/Variant.h"

namespace bp = boost::python;
using python_layer::PyRef;
using python_layer::raisePythonError;

// Converts every item of `sequence` into a SavedArguments slot, calls `thing` and answers a new
// reference to the converted result. Any failure leaves as error_already_set with a Python error
// pending, for the caller to let reach the script.
PyObject* callReflectedThingNative(const IReflectedThing& thing, PyObject* sequence) {
    Py_ssize_t count = PyObject_Size(sequence);
    // A negative size means the object has no length, and Python has already set the error.
    if (count < 0)
        bp::throw_error_already_set();
    auto failed = [&](const ErrorCode& code) {
        raisePythonError(PyExc_RuntimeError, "Call to "_s + thing.toString() + " failed: "_s + code.toString());
    };
    // Checked before the list is built, so an oversized count is refused as a RuntimeError
    // carrying WRONG_ARGUMENT_COUNT.
    if (!SavedArguments::fits(static_cast<size_t>(count)))
        failed(ErrorCode(ErrorCode::CALL_FAILURE, IReflectedThing::WRONG_ARGUMENT_COUNT));

    SavedArguments callArgs(static_cast<size_t>(count));
    // Exact tuples and lists expose their item array directly. Subclasses and other sequences take
    // the slower path below, indexed with Python ints.
    if (PyTuple_CheckExact(sequence) || PyList_CheckExact(sequence)) {
        // Borrowed items: the sequence holds them for the call.
        PyObject** items = PySequence_Fast_ITEMS(sequence);
        for (Py_ssize_t i = 0; i < count; ++i)
            if (!python_layer::variantFromPython(items[i], callArgs[static_cast<size_t>(i)]))
                bp::throw_error_already_set();
    } else {
        for (Py_ssize_t i = 0; i < count; ++i) {
            PyRef index(PyLong_FromSsize_t(i));
            // A failed int allocation skips the lookup, so the single check below catches either
            // error.
            PyRef item(index ? PyObject_GetItem(sequence, index.get()) : nullptr);
            if (!item || !python_layer::variantFromPython(item.get(), callArgs[static_cast<size_t>(i)]))
                bp::throw_error_already_set();
        }
    }

    // Engine operations that must not run under a script ask for this.
    python_layer::ConversionErrorScope conversionError;
    // The ScriptCall scope covers only do_call and ends before the result is converted back.
    ErrorReturn<Variant> result = [&] {
        EngineActivity::ScriptCall fromScript;
        return thing.do_call(callArgs);
    }();
    if (!result.code.succeeded()) {
        // An argument whose str() raised: the script gets its own error.
        if (conversionError.restore())
            bp::throw_error_already_set();
        failed(result.code);
    }
    // A new reference, whose ownership callReflectedThing hands to a bp::handle.
    PyObject* converted = python_layer::variantToPython(result.value);
    if (!converted)
        bp::throw_error_already_set();
    return converted;
}

bp::object callReflectedThing(const ReflectorPtr& thing, bp::object args) {
    return bp::object(bp::handle<>(callReflectedThingNative(*thing, args.ptr())));
}

// Null when the handle names no live object.
ReflectorPtr getHandleType(const Handle<Object>& h) {
    Object* obj = ObjectMap().lookup(h);
    return obj ? obj->getType() : ReflectorPtr();
}

bool handleIsValid(const Handle<Object>& h) {
    return ObjectMap().lookup(h) != nullptr;
}

void outputDebugStringFromPython(const String& text) {
    Debugger::output(text.toCString(), text.size());
}

void outputDebugStringFromPythonNone(PythonNone) {}

void writeLogFromPython(const String& text) {
    Logger().writeLine(Logger_::I_INFO, text);
}
