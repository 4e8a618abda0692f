#include "reflection/python/PythonInternal.h"  // Python.h first

#include "reflection/python/PythonSequences.h"

#include "reflection/python/PythonIntegration.h"

#include <boost/python/errors.hpp>

using python_layer::PyRef;

void forEachStringItem(const PythonObject& sequence, const std::function<void(const String&)>& fn) {
    if (!isPythonInitialized())
        return;
    PyObject* seq = sequence.isNull() ? Py_None : sequence.get();
    Py_ssize_t n = PyObject_Length(seq);
    if (n < 0)
        boost::python::throw_error_already_set();
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyRef item(PySequence_GetItem(seq, i));
        if (!item)
            boost::python::throw_error_already_set();
        String text;
        if (!PyUnicode_Check(item.get()) || !python_layer::stringFromPython(item.get(), text)) {
            if (!PyErr_Occurred())
                PyErr_Format(PyExc_TypeError, "item %zd of the list is not a string", i);
            boost::python::throw_error_already_set();
        }
        fn(text);
    }
}
