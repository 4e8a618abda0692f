// Python errors on the engine's side: traceback texts, the report of an
// exception being handled, and the guard of calls from engine code.

#include "reflection/python/PythonInternal.h"  // Python.h first

#include "reflection/python/PythonIntegration.h"

#include "core/base/Assertions.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/SavedArguments.h"

#include <boost/python/errors.hpp>

#include <exception>
#include <string>

namespace bp = boost::python;
using python_layer::PyRef;

namespace {

// Answered when no Python error is pending, and also when the interpreter is not initialized, so
// callers get a text in both cases.
const char kNoErrorText[] = "ERROR: getCurrentPythonTraceback called with Python error indicator not set!";
const char kSecondErrorText[] =
    "ERROR!!! A second Python exception was raised while retrieving the error information. Additional details "
    "may be available on standard error.";

}  // namespace

namespace python_layer {

// Raises `type` with a text that may hold any bytes.
void setPythonError(PyObject* type, const String& text) {
    // stringToPython decodes with surrogateescape, so bytes that are not valid UTF-8 still reach
    // the message. If making the message fails, that failure's own error stays pending instead of
    // `type`.
    PyRef message(python_layer::stringToPython(text));
    if (message)
        PyErr_SetObject(type, message.get());
}

[[noreturn]] void raisePythonError(PyObject* type, const String& text) {
    setPythonError(type, text);
    // The error stays set in the interpreter, so whoever catches this exception can pass it on to
    // Python or read it with getCurrentPythonTraceback.
    throw bp::error_already_set();
}

void reportPythonError(const char* file, int line) {
    // getCurrentPythonTraceback fetches the pending error, so the indicator is clear once the
    // report is made.
    String text = getCurrentPythonTraceback();
    Assertions::doAssert(AM_ASSERT, AC_GENERAL, String::fromStaticCString(file), line, String(), text);
}

String takePythonErrorText() {
    return getCurrentPythonTraceback();
}

}  // namespace python_layer

String getCurrentPythonTraceback() {
    if (!isPythonInitialized())
        return String::fromStaticCString(kNoErrorText);

    PyObject* rawType = nullptr;
    PyObject* rawValue = nullptr;
    PyObject* rawTraceback = nullptr;
    // Fetching clears the indicator. From here on this function owns the three references, which
    // the PyRefs below release on every return.
    PyErr_Fetch(&rawType, &rawValue, &rawTraceback);
    if (!rawType) {
        Py_XDECREF(rawValue);
        Py_XDECREF(rawTraceback);
        return String::fromStaticCString(kNoErrorText);
    }
    // Errors set from C are not normalized, and the interpreter only prints
    // a normalized exception with its traceback attached.
    PyErr_NormalizeException(&rawType, &rawValue, &rawTraceback);
    PyRef type(rawType), value(rawValue), traceback(rawTraceback);
    if (value && traceback)
        PyException_SetTraceback(value.get(), traceback.get());

    // Kept so that the stream redirected below can be put back once the text is captured.
    PyRef oldStderr = PyRef::borrow(PySys_GetObject("stderr"));
    String text;
    bool captured = false;
    {
        PyRef io(PyImport_ImportModule("io"));
        PyRef buffer(io ? PyObject_CallMethod(io.get(), "StringIO", nullptr) : nullptr);
        // PyErr_Display writes to sys.stderr, so pointing that at a StringIO turns the printed
        // traceback into a string.
        if (buffer && PySys_SetObject("stderr", buffer.get()) == 0) {
            PyErr_Display(type.get(), value ? value.get() : Py_None, traceback ? traceback.get() : Py_None);
            if (!PyErr_Occurred()) {
                PyRef content(PyObject_CallMethod(buffer.get(), "getvalue", nullptr));
                captured = content && python_layer::stringFromPython(content.get(), text);
            }
        }
    }

    if (captured) {
        // Only the success path restores the saved stream. The failure path below falls back to
        // the interpreter's original stream instead.
        if (PySys_SetObject("stderr", oldStderr ? oldStderr.get() : Py_None) != 0)
            PyErr_Clear();
        return text;
    }

    // A second error while formatting the first: show it on the real error
    // stream, then answer the fixed text. (Displaying, unlike printing, never
    // ends the process on SystemExit.)
    PyObject* secondType = nullptr;
    PyObject* secondValue = nullptr;
    PyObject* secondTraceback = nullptr;
    PyErr_Fetch(&secondType, &secondValue, &secondTraceback);
    // __stderr__ is the stream the interpreter started with, so the second error is still shown
    // when the saved sys.stderr is the faulty one.
    PyObject* realStderr = PySys_GetObject("__stderr__");
    if (PySys_SetObject("stderr", realStderr ? realStderr : Py_None) != 0)
        PyErr_Clear();
    if (secondType) {
        PyErr_NormalizeException(&secondType, &secondValue, &secondTraceback);
        PyErr_Display(secondType, secondValue ? secondValue : Py_None, secondTraceback ? secondTraceback : Py_None);
    }
    Py_XDECREF(secondType);
    Py_XDECREF(secondValue);
    Py_XDECREF(secondTraceback);
    // Nothing is left pending for the caller, whichever path was taken.
    PyErr_Clear();
    return String::fromStaticCString(kSecondErrorText);
}

String describeCurrentException() {
    if (!std::current_exception())
        return "No exception is being handled."_s;
    // Rethrowing the exception being handled sorts it by type. error_already_set carries no text
    // of its own; the details are in the pending Python error.
    try {
        throw;
    } catch (const bp::error_already_set&) {
        return getCurrentPythonTraceback();
    } catch (const std::exception& e) {
        String text = String::copyFrom(std::string("C++ exception: ") + e.what());
        // A C++ exception can arrive while a Python error is also pending. Appending its traceback
        // also clears that error.
        if (isPythonInitialized() && PyErr_Occurred())
            text = text + "\n"_s + getCurrentPythonTraceback();
        return text;
    } catch (...) {
        if (isPythonInitialized() && PyErr_Occurred())
            return getCurrentPythonTraceback();
        return "Unknown C++ exception."_s;
    }
}

void reportCurrentException(const char* file, int line) {
    String text = describeCurrentException();
    Assertions::doAssert(AM_ASSERT, AC_GENERAL, String::fromStaticCString(file), line, String(), text);
}

namespace script_detail {
ErrorReturn<Variant> callFailureAfterException(const std::source_location& where) noexcept {
    // Being noexcept, this function would end the process if the report threw, so everything the
    // report throws is swallowed.
    try {
        reportCurrentException(where.file_name(), static_cast<int>(where.line()));
    } catch (...) {
        // Reporting must not throw out of the guard; the failure code stands.
    }
    return ErrorReturn<Variant>(ErrorCode(ErrorCode::CALL_FAILURE));
}
}  // namespace script_detail

ErrorReturn<Variant> callFromEngine(const ReflectorPtr& thing, SavedArguments& args, std::source_location where) {
    // A null thing fails with NOT_CALLABLE without entering the guard, so nothing is reported.
    if (!thing)
        return ErrorReturn<Variant>(ErrorCode::NOT_CALLABLE);
    return runGuarded([&] { return thing->do_call(args); }, where);
}
