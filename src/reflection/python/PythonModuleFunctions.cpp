/*
 * Lets engine code call a function of a script module, read a module attribute as a Variant, or
 * read it as text. All three go through moduleAttribute, which requires a running interpreter,
 * accepts only a dotted name of identifiers, imports the module and looks the attribute up. Any
 * Python error on the way, including one from converting arguments or results, leaves here as the
 * binding's error exception with that error still pending.
 */
#include "reflection/python/PythonInternal.h"  // Python.h first

#include "reflection/python/PythonModuleFunctions.h"

#include "reflection/python/PythonIntegration.h"

#include <boost/python/errors.hpp>

#include <stdexcept>

using python_layer::PyRef;

namespace {

[[noreturn]] void raisePending() {
    boost::python::throw_error_already_set();
    throw std::logic_error("unreachable");  // throw_error_already_set always throws
}

// The attribute `name` of the imported module `module` (a new reference).
PyRef moduleAttribute(const String& module, const String& name) {
    if (!isPythonInitialized())
        throw std::logic_error("the Python interpreter is not running");
    // Checked before importing, so for example "", ".a", "a..b" or "1a" never reach the import
    // machinery.
    if (!isPlainModuleName(module)) {
        String text = "Not a module name: '"_s + module + "'"_s;
        PyErr_SetString(PyExc_ValueError, text.toCString());
        raisePending();
    }
    PyRef mod(PyImport_ImportModule(module.toCString()));
    if (!mod)
        raisePending();
    PyRef attributeName(python_layer::stringToPython(name));
    // If the name could not be converted, its error is already set and the same raise below
    // reports it.
    PyRef attribute(attributeName ? PyObject_GetAttr(mod.get(), attributeName.get()) : nullptr);
    if (!attribute)
        raisePending();
    return attribute;
}

Variant toVariant(PyObject* obj) {
    Variant out;
    if (!python_layer::variantFromPython(obj, out))
        raisePending();
    return out;
}

}  // namespace

Variant callPythonModuleFunction(const String& module, const String& function, std::initializer_list<Variant> args) {
    PyRef callable = moduleAttribute(module, function);
    PyRef tuple(PyTuple_New(static_cast<Py_ssize_t>(args.size())));
    if (!tuple)
        raisePending();
    Py_ssize_t i = 0;
    for (const Variant& arg : args) {
        PyObject* value = python_layer::variantToPython(arg);
        if (!value)
            raisePending();
        // If a later argument fails to convert, dropping the tuple also releases the values
        // already stored in it.
        PyTuple_SET_ITEM(tuple.get(), i++, value);  // steals the reference
    }
    PyRef result(PyObject_Call(callable.get(), tuple.get(), nullptr));
    if (!result)
        raisePending();
    return toVariant(result.get());
}

Variant getPythonModuleAttribute(const String& module, const String& attribute) {
    PyRef value = moduleAttribute(module, attribute);
    return toVariant(value.get());
}

String getPythonModuleText(const String& module, const String& attribute) {
    PyRef value = moduleAttribute(module, attribute);
    String text;
    // No Variant in between: any attribute that is not a str ends with a Python error rather than
    // a converted value.
    if (!python_layer::stringFromPython(value.get(), text))
        raisePending();
    return text;
}
