#include "reflection/python/PythonInternal.h"  // Python.h first

#include "reflection/python/PythonReflectionProvider.h"

#include "core/base/Logger.h"
#include "reflection/python/PythonReflectedThing.h"

using python_layer::PendingErrorGuard;
using python_layer::PyRef;

namespace {

constexpr size_t kMaxRememberedMisses = 1024;

// True when the pending error says that the module "Kivra" itself does not
// exist (not that something it imports is missing). The error stays pending.
bool kivraModuleIsMissing() {
    if (!PyErr_ExceptionMatches(PyExc_ModuleNotFoundError))
        return false;
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    bool missing = false;
    if (value) {
        PyRef name(PyObject_GetAttrString(value, "name"));
        missing = name && PyUnicode_Check(name.get()) && PyUnicode_CompareWithASCIIString(name.get(), "Kivra") == 0;
        if (!name)
            PyErr_Clear();
    }
    PyErr_Restore(type, value, traceback);
    return missing;
}

}  // namespace

ReflectorPtr PythonReflectionProvider::getType(const String& classname) const {
    if (!Py_IsInitialized())
        return ReflectorPtr();
    PendingErrorGuard keepPending;

    PyRef module(PyImport_ImportModule("Kivra"));
    PyRef name(module ? python_layer::stringToPython(classname) : nullptr);
    PyRef attribute(name ? PyObject_GetAttr(module.get(), name.get()) : nullptr);
    if (!attribute || attribute.get() == Py_None) {
        // A missing module or name is an ordinary "unknown name"; anything
        // else (an error inside the module) deserves its traceback.
        bool ordinary =
            attribute || (module ? PyErr_ExceptionMatches(PyExc_AttributeError) != 0 : kivraModuleIsMissing());
        String text = attribute ? "None\n"_s : python_layer::takePythonErrorText();
        // Each unknown name is logged once. The memory of what was logged is
        // bounded: a script asking for ever new names must not grow it
        // without end; past the bound, ordinary misses are no longer logged.
        const bool room = reportedMissing.size() < kMaxRememberedMisses;
        const bool firstMiss = room ? reportedMissing.insert(classname).second : reportedMissing.count(classname) == 0;
        if (firstMiss && (room || !ordinary)) {
            Logger().writeLine(ordinary ? Logger_::I_DEBUG : Logger_::I_ERROR,
                               "Python type provider: no type "_s + classname + " in the module Kivra:\n"_s + text);
        }
        return ReflectorPtr();
    }

    auto it = found.find(classname);
    if (it != found.end()) {
        // Still the same object: the module was not reloaded or rebound.
        const auto* thing = static_cast<const PythonReflectedThing*>(it->second.get());
        if (thing && thing->getPythonObject().get() == attribute.get())
            return it->second;
    }
    ReflectorPtr thing = python_layer::reflectorForPythonObject(attribute.get());
    found[classname] = thing;
    reportedMissing.erase(classname);
    return thing;
}

void PythonReflectionProvider::clear() {
    found.clear();
    reportedMissing.clear();
}
