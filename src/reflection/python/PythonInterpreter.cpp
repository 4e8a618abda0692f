// The embedded interpreter: start-up, process exit, and objects built from
// script patterns.

#include "reflection/python/PythonInternal.h"  // Python.h first

#include "core/base/Check.h"
#include "reflection/python/PythonIntegration.h"

#include "core/base/Assertions.h"
#include "core/base/Logger.h"
#include "reflection/python/PythonReflectionProvider.h"
#include "reflection/runtime/Reflection.h"

#include <boost/python/errors.hpp>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace bp = boost::python;
using python_layer::PyRef;
using python_layer::raisePythonError;

// The module's entry, defined by the module's source.
extern "C" PyObject* PyInit__Kivra();

namespace {

bool pythonStarted = false;
PythonReflectionProvider* pythonProvider = nullptr;

// ---- process exit ----------------------------------------------------------------------

// Runs before the engine's statics are destroyed (it is registered after the
// log exists). The interpreter itself is never finalized: the binding keeps
// Python objects in its own statics. What the Python layer keeps is dropped
// here while everything still works; Python objects that engine statics
// still hold are then left alone instead of being released into a process
// whose engine singletons are being torn down.
void atProcessExit() {
    if (!pythonStarted)
        return;
    for (const char* name : {"stdout", "stderr"}) {
        if (PyObject* stream = PySys_GetObject(name)) {
            PyRef flushed(PyObject_CallMethod(stream, "flush", nullptr));
        }
    }
    PyErr_Clear();
    if (pythonProvider)
        pythonProvider->clear();
    setPythonHooksConnected(false);
}

void checkStatus(const PyStatus& status) {
    if (PyStatus_Exception(status)) {
        std::string message = std::string("The Python interpreter could not start: ") +
                              (status.func ? std::string(status.func) + ": " : std::string()) +
                              (status.err_msg ? status.err_msg : "unknown error");
        KV_FATAL(message.c_str());
    }
}

}  // namespace

// ---- start-up -----------------------------------------------------------------------------

void initPython() {
    KV_CHECK_WARN(!pythonStarted, , "initPython: the interpreter is already running; nothing done.");
    if (Py_IsInitialized()) {
        // Another host started it: the module could no longer be registered.
        KV_FATAL("initPython: a Python interpreter was started elsewhere; the module _Kivra cannot be added to it.");
    }

    // The log must outlive the exit handler registered below.
    Logger();

    if (PyImport_AppendInittab("_Kivra", &PyInit__Kivra) == -1)
        KV_FATAL("initPython: the module _Kivra could not be registered.");

    PyPreConfig preconfig;
    PyPreConfig_InitIsolatedConfig(&preconfig);
    preconfig.utf8_mode = 1;
#if defined(__SANITIZE_ADDRESS__)
    // Python's own allocator keeps objects in pages of its own, which the
    // leak checker does not read: engine memory that only a Python object
    // points at would be reported as leaked. Under AddressSanitizer every
    // Python object comes from malloc, so the checker follows the whole
    // interpreter (never finalized) from its globals.
    preconfig.allocator = PYMEM_ALLOCATOR_MALLOC;
#endif
    checkStatus(Py_PreInitialize(&preconfig));

    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    config.site_import = 0;
    config.pathconfig_warnings = 0;
    config.buffered_stdio = 0;  // script output interleaves with the log
    // No Python home: the interpreter's own default works, "." would not.
    PyStatus status = PyConfig_SetString(&config, &config.program_name, L"./Kivra");
    if (!PyStatus_Exception(status)) {
        config.module_search_paths_set = 1;
        status = PyWideStringList_Append(&config.module_search_paths, L"../scripts");
    }
    if (!PyStatus_Exception(status))
        status = PyWideStringList_Append(&config.module_search_paths, L"../python.zip");
    if (!PyStatus_Exception(status))
        status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    checkStatus(status);
    pythonStarted = true;

    python_layer::registerConverters();

    try {
        PyRef module(PyImport_ImportModule("_Kivra"));
        if (!module)
            bp::throw_error_already_set();
    } catch (const bp::error_already_set&) {
        String text = getCurrentPythonTraceback();
        Assertions::doAssert(AM_CRITICAL_ASSERT, AC_GENERAL, String::fromStaticCString(__FILE__), __LINE__, String(),
                             text);
        Assertions::endProcess();
    }

    // The search path, replaced as a whole (start-up already set the same).
    {
        PyRef path(Py_BuildValue("[ss]", "../scripts", "../python.zip"));
        if (!path || PySys_SetObject("path", path.get()) != 0) {
            String text = getCurrentPythonTraceback();
            Assertions::doAssert(AM_VERIFY, AC_GENERAL, String::fromStaticCString(__FILE__), __LINE__, String(), text);
        }
    }

    setPythonHooksConnected(true);

    pythonProvider = new PythonReflectionProvider();
    Reflection().addProvider(pythonProvider);

    std::atexit(&atProcessExit);
}

bool isPythonInitialized() {
    return pythonStarted;
}

// ---- patterns -------------------------------------------------------------------------------

PythonObject loadFromPattern(const String& module, const String& pattern, const Handle<Object>& parent, String name) {
    if (!pythonStarted)
        throw std::logic_error("loadFromPattern: the Python interpreter is not running");
    if (!isPlainModuleName(module))
        raisePythonError(PyExc_ValueError, "Not a module name: '"_s + module + "'"_s);
    PyRef mod(PyImport_ImportModule(module.toCString()));
    PyRef patternName(mod ? python_layer::stringToPython(pattern) : nullptr);
    PyRef function(patternName ? PyObject_GetAttr(mod.get(), patternName.get()) : nullptr);
    if (!function)
        bp::throw_error_already_set();
    PyRef parentArg(python_layer::handleToPython(parent));
    PyRef nameArg(python_layer::stringToPython(name));
    if (!nameArg)
        bp::throw_error_already_set();
    PyRef result(PyObject_CallFunctionObjArgs(function.get(), parentArg.get(), nameArg.get(), nullptr));
    if (!result)
        bp::throw_error_already_set();
    return PythonObject::steal(result.release());
}

Handle<Object> loadFromPatternToHandle(const String& module, const String& pattern, const Handle<Object>& parent,
                                       String name) {
    PythonObject result = loadFromPattern(module, pattern, parent, name);
    PyRef zero(PyLong_FromLong(0));
    PyRef item(zero ? PyObject_GetItem(result.get(), zero.get()) : nullptr);
    if (!item)
        bp::throw_error_already_set();
    const Handle<Object>* h = python_layer::handleFromPython(item.get());
    if (!h)
        raisePythonError(PyExc_TypeError,
                         "Item 0 of what pattern "_s + module + "."_s + pattern + " answered is not a Handle_"_s);
    return *h;
}

void forgetPythonTypeLookups() {
    if (pythonProvider)
        pythonProvider->clear();
}

ReflectorPtr getReflectorForPythonObject(const PythonObject& m) {
    if (!pythonStarted)
        return ReflectorPtr();
    return python_layer::reflectorForPythonObject(m.get());
}

bool isPlainModuleName(const String& name) {
    if (name.empty())
        return false;
    bool segmentStart = true;
    for (char c : name) {
        if (c == '.') {
            if (segmentStart)
                return false;
            segmentStart = true;
            continue;
        }
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && !segmentStart))
            return false;
        segmentStart = false;
    }
    return !segmentStart;
}
