/*
 * Moves values between Python sequences and the engine. A shared walker fetches each item by index
 * and hands it to a per-kind lambda, which converts it to text, a Variant or a double.
 * makePythonList goes the other way, and addToAttributeSet calls a set's add. Without a running
 * interpreter nothing happens, and each Python failure becomes error_already_set with the error
 * left pending.
 */
#include "reflection/python/PythonInternal.h"  // Python.h first

#include "reflection/python/PythonSequences.h"

#include "reflection/python/PythonIntegration.h"

#include <boost/python/errors.hpp>

using python_layer::PyRef;

namespace {

// Hands each item of a Python sequence (None reads as an error) to `fn` with
// its index; a Python error on the way leaves as error_already_set.
void walkSequence(const PythonObject& sequence, const std::function<void(PyObject*, Py_ssize_t)>& fn) {
    if (!isPythonInitialized())
        return;
    // A null object is walked as None, so PyObject_Length raises TypeError instead of receiving a
    // null pointer.
    PyObject* seq = sequence.isNull() ? Py_None : sequence.get();
    Py_ssize_t n = PyObject_Length(seq);
    if (n < 0)
        boost::python::throw_error_already_set();
    for (Py_ssize_t i = 0; i < n; ++i) {
        // Fetched by index, so any object with the sequence protocol works. Each item is released
        // once fn returns.
        PyRef item(PySequence_GetItem(seq, i));
        if (!item)
            boost::python::throw_error_already_set();
        fn(item.get(), i);
    }
}

}  // namespace

void forEachStringItem(const PythonObject& sequence, const std::function<void(const String&)>& fn) {
    walkSequence(sequence, [&](PyObject* item, Py_ssize_t i) {
        String text;
        if (!PyUnicode_Check(item) || !python_layer::stringFromPython(item, text)) {
            // stringFromPython may already have set its own error. Only a non-str item gets the
            // TypeError naming its index, e.g. item 2 of ["a", "b", 3].
            if (!PyErr_Occurred())
                PyErr_Format(PyExc_TypeError, "item %zd of the list is not a string", i);
            boost::python::throw_error_already_set();
        }
        fn(text);
    });
}

void forEachItem(const PythonObject& sequence, const std::function<bool(const Variant&)>& fn) {
    walkSequence(sequence, [&](PyObject* item, Py_ssize_t i) {
        Variant value;
        if (!python_layer::variantFromPython(item, value))
            boost::python::throw_error_already_set();
        if (!fn(value)) {
            PyErr_Format(PyExc_TypeError, "item %zd of the list has a type that cannot be used here", i);
            boost::python::throw_error_already_set();
        }
    });
}

PythonObject makePythonList(const std::vector<Variant>& values) {
    if (!isPythonInitialized())
        return PythonObject();
    PyRef list(PyList_New(static_cast<Py_ssize_t>(values.size())));
    if (!list)
        boost::python::throw_error_already_set();
    for (size_t i = 0; i < values.size(); ++i) {
        PyObject* item = python_layer::variantToPython(values[i]);
        if (!item)
            boost::python::throw_error_already_set();
        PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item);  // steals the reference
    }
    return PythonObject::steal(list.release());
}

void forEachNumberItem(const PythonObject& sequence, const std::function<void(double)>& fn) {
    walkSequence(sequence, [&](PyObject* item, Py_ssize_t) {
        const double value = PyFloat_AsDouble(item);
        // -1.0 is also a real value: only a pending error marks failure, so an item of -1 still
        // reaches fn.
        if (value == -1.0 && PyErr_Occurred())
            boost::python::throw_error_already_set();
        fn(value);
    });
}

void addToAttributeSet(const PythonObject& owner, const char* attribute, const String& item) {
    if (!isPythonInitialized() || owner.isNull() || owner.get() == Py_None)
        return;
    PyRef set(PyObject_GetAttrString(owner.get(), attribute));
    PyRef key(set ? python_layer::stringToPython(item) : nullptr);
    // Each step runs only if the previous one succeeded, so one null check covers a missing
    // attribute, a failed conversion and a failing add.
    PyRef added(key ? PyObject_CallMethod(set.get(), "add", "O", key.get()) : nullptr);
    if (!added)
        boost::python::throw_error_already_set();
}
