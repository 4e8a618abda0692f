// The conversions between the engine's values and Python objects: String
// and Variant both ways, the converters registered with the binding, and the
// hooks through which Variant and Object reach Python values.

#include "reflection/python/PythonBindings.h"  // Python.h and Boost.Python first

#include "reflection/python/PythonIntegration.h"

#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "core/object/Object.h"
#include "reflection/runtime/PythonObject.h"
#include "reflection/runtime/Variant.h"

#include <cfloat>
#include <cmath>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace bp = boost::python;
using python_layer::PendingErrorGuard;
using python_layer::PyRef;
using python_layer::setPythonError;

namespace {

const char* variantTypeName(int32_t type) {
    static const char* const names[] = {"VT_INVALID",   "VT_INT64",      "VT_BOOL",     "VT_FLOAT",
                                        "VT_REFLECTOR", "VT_HANDLE",     "VT_STRING",   "VT_VECTOR",
                                        "VT_PYTHON",    "VT_QUATERNION", "VT_NUM_TYPES"};
    if (type >= 0 && type < static_cast<int32_t>(sizeof names / sizeof names[0]))
        return names[type];
    return "<invalid enum value>";
}

// An engine value of a class the module binds, as a new Python object.
// Throws the binding's error exception when the class is not registered.
template <class T>
PyObject* boundValueToPython(const T& value) {
    return bp::converter::registered<T>::converters.to_python(&value);
}

// The engine value inside a Python object of a bound class, or null.
template <class T>
T* boundValueFromPython(PyObject* obj) {
    return static_cast<T*>(bp::converter::get_lvalue_from_python(obj, bp::converter::registered<T>::converters));
}

// ---- converters registered with the binding --------------------------------------

struct String_to_python_str {
    static PyObject* convert(const String& s) { return python_layer::stringToPython(s); }
    static const PyTypeObject* get_pytype() { return &PyUnicode_Type; }
};

struct String_from_python_str {
    static void* convertible(PyObject* obj) { return PyUnicode_Check(obj) ? obj : nullptr; }
    static void construct(PyObject* obj, bp::converter::rvalue_from_python_stage1_data* data) {
        void* storage = reinterpret_cast<bp::converter::rvalue_from_python_storage<String>*>(data)->storage.bytes;
        String text;
        if (!python_layer::stringFromPython(obj, text))
            bp::throw_error_already_set();
        new (storage) String(std::move(text));
        data->convertible = storage;
    }
};

struct VariantToPython {
    static PyObject* convert(const Variant& v) { return python_layer::variantToPython(v); }
    static const PyTypeObject* get_pytype() { return nullptr; }
};

struct VariantFromPython {
    static void* convertible(PyObject* obj) { return obj; }
    static void construct(PyObject* obj, bp::converter::rvalue_from_python_stage1_data* data) {
        void* storage = reinterpret_cast<bp::converter::rvalue_from_python_storage<Variant>*>(data)->storage.bytes;
        Variant value;
        if (!python_layer::variantFromPython(obj, value))
            bp::throw_error_already_set();
        new (storage) Variant(std::move(value));
        data->convertible = storage;
    }
};
// ---- the hooks of Variant and Object ---------------------------------------------

void hookIncRef(_object* obj) {
    Py_INCREF(obj);
}

void hookDecRef(_object* obj) {
    Py_DECREF(obj);
}

// Through the binding's registered converter for T. Out-of-range values make
// the binding throw a plain C++ exception, not a Python error: both are
// caught, and no Python error is left behind.
template <class T>
bool extractNumber(PyObject* obj, void* out) {
    try {
        bp::extract<T> e(obj);
        if (e.check()) {
            *static_cast<T*>(out) = e();
            return true;
        }
    } catch (...) {
    }
    PyErr_Clear();
    return false;
}

bool hookToNumber(_object* obj, PythonNumberTarget target, void* out) {
    PendingErrorGuard keepPending;
    switch (target) {
        case PythonNumberTarget::Bool:
            return extractNumber<bool>(obj, out);
        case PythonNumberTarget::Char:
            return extractNumber<char>(obj, out);
        case PythonNumberTarget::Int8:
            return extractNumber<signed char>(obj, out);
        case PythonNumberTarget::UInt8:
            return extractNumber<unsigned char>(obj, out);
        case PythonNumberTarget::Int16:
            return extractNumber<short>(obj, out);
        case PythonNumberTarget::UInt16:
            return extractNumber<unsigned short>(obj, out);
        case PythonNumberTarget::Int32:
            return extractNumber<int32_t>(obj, out);
        case PythonNumberTarget::UInt32:
            return extractNumber<uint32_t>(obj, out);
        case PythonNumberTarget::Int64:
            return extractNumber<int64_t>(obj, out);
        case PythonNumberTarget::UInt64:
            return extractNumber<uint64_t>(obj, out);
        case PythonNumberTarget::Float:
            return extractNumber<float>(obj, out);
        case PythonNumberTarget::Double:
            return extractNumber<double>(obj, out);
    }
    return false;
}

bool hookToText(_object* obj, String& out) {
    PendingErrorGuard keepPending;
    PyRef text(PyObject_Str(obj));
    if (text && python_layer::stringFromPython(text.get(), out))
        return true;
    python_layer::ConversionErrorScope::keepPending();
    return false;
}

bool hookToFloat4(_object* obj, float out[4]) {
    PendingErrorGuard keepPending;
    Py_ssize_t n = PyObject_Length(obj);
    if (n != 4) {
        PyErr_Clear();
        return false;
    }
    float values[4];
    for (Py_ssize_t i = 0; i < 4; ++i) {
        PyRef index(PyLong_FromSsize_t(i));
        PyRef item(index ? PyObject_GetItem(obj, index.get()) : nullptr);
        if (!item || !extractNumber<float>(item.get(), &values[i])) {
            PyErr_Clear();
            return false;
        }
    }
    for (int i = 0; i < 4; ++i)
        out[i] = values[i];
    return true;
}

Handle<Object> hookLoadPattern(const String& module, const String& pattern, const Handle<Object>& parent,
                               const String& name) {
    try {
        return loadFromPatternToHandle(module, pattern, parent, name);
    } catch (...) {
        reportCurrentException(__FILE__, __LINE__);
        return Handle<Object>();
    }
}

bool hookToReflector(_object* obj, ReflectorPtr& out) {
    out = python_layer::reflectorForPythonObject(obj);
    return true;
}

bool hookFromVariant(const Variant& value, PythonObject& out) {
    PendingErrorGuard keepPending;
    PyObject* obj = python_layer::variantToPython(value);
    if (!obj) {
        PyErr_Clear();
        return false;
    }
    out = PythonObject::steal(obj);
    return true;
}

// Object::setPropertyValue with markForSaving: pattern._editedProps.add(name).
bool recordEditedProperty(const PythonObject& pattern, const String& name, String& traceback) {
    if (!pattern || pattern.get() == Py_None)
        return true;
    PyRef edited(PyObject_GetAttrString(pattern.get(), "_editedProps"));
    PyRef key(edited ? python_layer::stringToPython(name) : nullptr);
    PyRef added(key ? PyObject_CallMethod(edited.get(), "add", "O", key.get()) : nullptr);
    if (added)
        return true;
    traceback = getCurrentPythonTraceback();
    return false;
}

}  // namespace

namespace python_layer {

void registerConverters() {
    bp::converter::registry::push_back(
        [](PyObject* obj) -> void* { return obj == Py_None ? obj : nullptr; },
        [](PyObject*, bp::converter::rvalue_from_python_stage1_data* data) {
            void* storage =
                reinterpret_cast<bp::converter::rvalue_from_python_storage<PythonNone>*>(data)->storage.bytes;
            new (storage) PythonNone();
            data->convertible = storage;
        },
        bp::type_id<PythonNone>());
    bp::to_python_converter<String, String_to_python_str, true>();
    bp::to_python_converter<Variant, VariantToPython, false>();
    bp::converter::registry::push_back(&String_from_python_str::convertible, &String_from_python_str::construct,
                                       bp::type_id<String>());
    bp::converter::registry::push_back(&VariantFromPython::convertible, &VariantFromPython::construct,
                                       bp::type_id<Variant>());
}

// A handle as a new reference to a Python object. Nearly every call from the
// engine into a script passes a handle, and making one Python object per call
// and freeing it again cost as much as the rest of the call. So the object made
// last is kept, and once nothing but this cache holds it (no other reference,
// no attribute dictionary, no weak reference) it is refilled with the next
// handle instead: no script can still see the value it held. The interpreter
// lives until the process ends, and so may the kept object.
PyObject* handleToPython(const Handle<Object>& h) {
    static PyObject* spare = nullptr;
    if (spare && Py_REFCNT(spare) == 1) {
        auto* inst = reinterpret_cast<bp::objects::instance<>*>(spare);
        if (!inst->dict && !inst->weakrefs && inst->objects) {
            if (auto* held = static_cast<Handle<Object>*>(inst->objects->holds(bp::type_id<Handle<Object>>(), false))) {
                *held = h;
                Py_INCREF(spare);
                return spare;
            }
        }
    }
    PyObject* fresh = boundValueToPython(h);
    if (fresh) {
        Py_INCREF(fresh);
        Py_XDECREF(spare);
        spare = fresh;
    }
    return fresh;
}

const Handle<Object>* handleFromPython(PyObject* obj) {
    return boundValueFromPython<Handle<Object>>(obj);
}

namespace {
ConversionErrorScope* innermostConversionScope = nullptr;
}

ConversionErrorScope::ConversionErrorScope() noexcept : outer(innermostConversionScope) {
    innermostConversionScope = this;
}

ConversionErrorScope::~ConversionErrorScope() {
    innermostConversionScope = outer;
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
}

bool ConversionErrorScope::restore() noexcept {
    if (!type)
        return false;
    PyErr_Restore(type, value, traceback);
    type = value = traceback = nullptr;
    return true;
}

void ConversionErrorScope::keepPending() noexcept {
    ConversionErrorScope* scope = innermostConversionScope;
    if (!scope || !PyErr_Occurred()) {
        PyErr_Clear();
        return;
    }
    Py_XDECREF(scope->type);
    Py_XDECREF(scope->value);
    Py_XDECREF(scope->traceback);
    PyErr_Fetch(&scope->type, &scope->value, &scope->traceback);
    PyErr_NormalizeException(&scope->type, &scope->value, &scope->traceback);
    if (scope->value && scope->traceback)
        PyException_SetTraceback(scope->value, scope->traceback);
}

PyObject* stringToPython(const String& s) {
    return PyUnicode_DecodeUTF8(s.toCString(), static_cast<Py_ssize_t>(s.size()), "surrogateescape");
}

bool stringFromPython(PyObject* obj, String& out) {
    if (!PyUnicode_Check(obj)) {
        PyErr_Format(PyExc_TypeError, "expected a str, got %.200s", Py_TYPE(obj)->tp_name);
        return false;
    }
    Py_ssize_t length = 0;
    if (const char* utf8 = PyUnicode_AsUTF8AndSize(obj, &length)) {
        out = String::copyFrom(utf8, static_cast<size_t>(length));
        return true;
    }
    // Lone surrogates: the bytes that stringToPython could not decode.
    if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError))
        return false;
    PyErr_Clear();
    PyRef bytes(PyUnicode_AsEncodedString(obj, "utf-8", "surrogateescape"));
    if (!bytes)
        return false;
    out = String::copyFrom(PyBytes_AS_STRING(bytes.get()), static_cast<size_t>(PyBytes_GET_SIZE(bytes.get())));
    return true;
}

PyObject* variantToPython(const Variant& v) {
    const Variant::StorageType& storage = v.getStorage();
    try {
        switch (v.getType()) {
            case Variant::VT_INVALID:
                Py_RETURN_NONE;
            case Variant::VT_INT64:
                return PyLong_FromLongLong(std::get<Variant::VT_INT64>(storage));
            case Variant::VT_BOOL:
                return PyBool_FromLong(std::get<Variant::VT_BOOL>(storage) ? 1 : 0);
            case Variant::VT_FLOAT:
                return PyFloat_FromDouble(std::get<Variant::VT_FLOAT>(storage));
            case Variant::VT_REFLECTOR: {
                const ReflectorPtr& p = std::get<Variant::VT_REFLECTOR>(storage);
                if (!p)
                    Py_RETURN_NONE;
                return boundValueToPython(p);
            }
            case Variant::VT_HANDLE:
                return handleToPython(std::get<Variant::VT_HANDLE>(storage));
            case Variant::VT_STRING:
                return stringToPython(std::get<Variant::VT_STRING>(storage));
            case Variant::VT_VECTOR:
                return boundValueToPython(std::get<Variant::VT_VECTOR>(storage));
            case Variant::VT_PYTHON: {
                PyObject* obj = std::get<Variant::VT_PYTHON>(storage).get();
                if (!obj)
                    Py_RETURN_NONE;
                Py_INCREF(obj);
                return obj;
            }
            case Variant::VT_QUATERNION: {
                const Quaternion& q = std::get<Variant::VT_QUATERNION>(storage);
                return Py_BuildValue("(dddd)", static_cast<double>(q.r), static_cast<double>(q.i),
                                     static_cast<double>(q.j), static_cast<double>(q.k));
            }
            default:
                break;
        }
    } catch (const bp::error_already_set&) {
        PyErr_Clear();
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
        return nullptr;
    } catch (const std::exception& e) {
        PyErr_Clear();
        setPythonError(
            PyExc_ValueError,
            String::copyFrom(std::string("An error occurred while converting the Variant to Python: ") + e.what()));
        return nullptr;
    }
    PyErr_Format(PyExc_TypeError, "Variant type %s not convertible to Python", variantTypeName(v.getType()));
    return nullptr;
}

namespace {
// The engine value held by a Python object whose type is exactly the class
// the module bound for T (checked by the caller): read straight from the
// instance's holder, without asking the converter registry. Null when the
// instance holds nothing (its __init__ never ran).
template <class T>
T* heldValueOfExactInstance(PyObject* obj) {
    auto* inst = reinterpret_cast<bp::objects::instance<>*>(obj);
    return inst->objects ? static_cast<T*>(inst->objects->holds(bp::type_id<T>(), false)) : nullptr;
}

PyTypeObject* boundClassOf(const bp::converter::registration& r) {
    return r.m_class_object;
}

// A Python int (or subclass) as VT_INT64; OverflowError beyond 64 bits.
bool intFromPython(PyObject* obj, Variant& out) {
    int overflow = 0;
    long long value = PyLong_AsLongLongAndOverflow(obj, &overflow);
    if (overflow) {
        PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to a 64-bit integer");
        return false;
    }
    if (value == -1 && PyErr_Occurred())
        return false;
    out = static_cast<int64_t>(value);
    return true;
}
}  // namespace

bool variantFromPython(PyObject* obj, Variant& out) {
    // The common arguments of a call first, by exact type: the checks below
    // would come to the same value after several others, and for a handle
    // after a search of the converter registry.
    PyTypeObject* type = Py_TYPE(obj);
    if (type == &PyLong_Type) {
        return intFromPython(obj, out);
    }
    PyTypeObject* handleType = boundClassOf(bp::converter::registered<Handle<Object>>::converters);
    if (type == handleType && handleType) {
        if (const Handle<Object>* h = heldValueOfExactInstance<Handle<Object>>(obj)) {
            out = *h;
            return true;
        }
    }
    if (obj == Py_None) {
        out.unset();
        return true;
    }
    if (PyBool_Check(obj)) {
        out = (obj == Py_True);
        return true;
    }
    if (PyLong_Check(obj)) {
        return intFromPython(obj, out);
    }
    if (PyFloat_Check(obj)) {
        // Values arrive in single precision, as they always have for scripts;
        // beyond the float range they become infinities (defined, not a
        // narrowing out of range).
        double d = PyFloat_AS_DOUBLE(obj);
        float f;
        if (d > FLT_MAX)
            f = HUGE_VALF;
        else if (d < -FLT_MAX)
            f = -HUGE_VALF;
        else
            f = static_cast<float>(d);
        out = static_cast<double>(f);
        return true;
    }
    if (PyUnicode_Check(obj)) {
        String text;
        if (!stringFromPython(obj, text))
            return false;
        out = text;
        return true;
    }
    if (const Handle<Object>* h = boundValueFromPython<Handle<Object>>(obj)) {
        out = *h;
        return true;
    }
    if (const Vec4* v = boundValueFromPython<Vec4>(obj)) {
        out = *v;
        return true;
    }
    if (const ReflectorPtr* p = boundValueFromPython<ReflectorPtr>(obj)) {
        out = *p;
        return true;
    }
    Py_INCREF(obj);
    out = PythonObject::steal(obj);
    return true;
}

}  // namespace python_layer

void setPythonHooksConnected(bool connected) {
    if (!connected) {
        installPythonHooks(PythonHooks());
        setEditedPropertyRecorder(nullptr);
        setPatternLoader(nullptr);
        return;
    }
    if (!isPythonInitialized())
        return;
    PythonHooks hooks;
    hooks.incRef = &hookIncRef;
    hooks.decRef = &hookDecRef;
    hooks.toNumber = &hookToNumber;
    hooks.toText = &hookToText;
    hooks.toFloat4 = &hookToFloat4;
    hooks.toReflector = &hookToReflector;
    hooks.fromVariant = &hookFromVariant;
    installPythonHooks(hooks);
    setEditedPropertyRecorder(&recordEditedProperty);
    setPatternLoader(&hookLoadPattern);
}
