// The embedded interpreter: start-up, the conversions between the engine's
// values and Python objects, error texts, patterns, and the engine operations
// behind the module "_Kivra".

#include "reflection/python/PythonBindings.h"  // Python.h and Boost.Python first

#include "reflection/python/PythonIntegration.h"

#include "core/base/Assertions.h"
#include "core/base/Logger.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "core/object/Object.h"
#include "platform/os/Debugger.h"
#include "reflection/python/PythonReflectedThing.h"
#include "reflection/python/PythonReflectionProvider.h"
#include "reflection/runtime/PythonObject.h"
#include "reflection/runtime/Reflection.h"
#include "reflection/runtime/SavedArguments.h"
#include "reflection/runtime/Variant.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

namespace bp = boost::python;
using python_layer::PendingErrorGuard;
using python_layer::PyRef;

namespace {

// Set once Py_InitializeFromConfig has succeeded in initPython and never reset. The traceback
// text, loadFromPattern, getReflectorForPythonObject, connecting the hooks and the exit handler
// all test it before touching the interpreter.
bool pythonStarted = false;
// Created by initPython and given to Reflection().addProvider; atProcessExit reaches the same
// provider through this pointer to call clear on it.
PythonReflectionProvider* pythonProvider = nullptr;

const char noErrorText[] = "ERROR: getCurrentPythonTraceback called with Python error indicator not set!";
const char secondErrorText[] =
    "ERROR!!! A second Python exception was raised while retrieving the error information. Additional details "
    "may be available on standard error.";

// Reads the table by position, so its order has to follow the numeric values of Variant's type
// enum. For example, type 3 gives "VT_FLOAT", while -1 or 11 give the fallback text.
const char* variantTypeName(int32_t type) {
    static const char* const names[] = {"VT_INVALID",   "VT_INT64",      "VT_BOOL",     "VT_FLOAT",
                                        "VT_REFLECTOR", "VT_HANDLE",     "VT_STRING",   "VT_VECTOR",
                                        "VT_PYTHON",    "VT_QUATERNION", "VT_NUM_TYPES"};
    // The table has 11 entries, so only 0 to 10 index it.
    if (type >= 0 && type < static_cast<int32_t>(sizeof names / sizeof names[0]))
        return names[type];
    return "<invalid enum value>";
}

// Raises `type` with a text that may hold any bytes.
void setPythonError(PyObject* type, const String& text) {
    // When the text cannot become a str, `type` is not raised: the error set by the failed decode
    // stands instead. With surrogateescape any byte sequence decodes, so this is in practice an
    // allocation failure.
    PyRef message(python_layer::stringToPython(text));
    if (message)
        PyErr_SetObject(type, message.get());
}

// Sets the error first so that it is pending when the binding's exception leaves; a catcher can
// then turn it into text with getCurrentPythonTraceback.
[[noreturn]] void raise(PyObject* type, const String& text) {
    setPythonError(type, text);
    throw bp::error_already_set();
}

// An engine value of a class the module binds, as a new Python object.
// Throws the binding's error exception when the class is not registered.
template <class T>
PyObject* boundValueToPython(const T& value) {
    // Answers a new reference.
    return bp::converter::registered<T>::converters.to_python(&value);
}

// The engine value inside a Python object of a bound class, or null.
template <class T>
T* boundValueFromPython(PyObject* obj) {
    // The pointer points into obj's own storage, so it is valid only while obj is alive. Only
    // lvalue converters are asked; a Python value that would need a new engine value answers null.
    return static_cast<T*>(bp::converter::get_lvalue_from_python(obj, bp::converter::registered<T>::converters));
}

// ---- converters registered with the binding --------------------------------------

struct String_to_python_str {
    static PyObject* convert(const String& s) { return python_layer::stringToPython(s); }
    static const PyTypeObject* get_pytype() { return &PyUnicode_Type; }
};

struct String_from_python_str {
    // Only str and its subclasses qualify; bytes and other objects are left to other converters.
    static void* convertible(PyObject* obj) { return PyUnicode_Check(obj) ? obj : nullptr; }
    // Converts into a local first, so nothing is constructed in the binding's storage when
    // conversion fails. Setting data->convertible afterwards tells the binding where the finished
    // value lives.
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
    // Null because a Variant maps to many Python types, not one.
    static const PyTypeObject* get_pytype() { return nullptr; }
};

struct VariantFromPython {
    // Accepts every object, since variantFromPython wraps whatever it does not recognize. The only
    // failures (int overflow, an unencodable str) therefore surface in construct as the pending
    // Python error.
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

// Must run after the interpreter starts and before "_Kivra" is imported, so the module's functions
// can take and answer String and Variant. The `true` flag tells the binding that String's
// converter supplies get_pytype for signatures; Variant's flag is false.
void registerConverters() {
    bp::to_python_converter<String, String_to_python_str, true>();
    bp::to_python_converter<Variant, VariantToPython, false>();
    bp::converter::registry::push_back(&String_from_python_str::convertible, &String_from_python_str::construct,
                                       bp::type_id<String>());
    bp::converter::registry::push_back(&VariantFromPython::convertible, &VariantFromPython::construct,
                                       bp::type_id<Variant>());
}

// ---- the hooks of Variant and Object ---------------------------------------------

void hookIncRef(_object* obj) {
    // Installed in Variant and Object only while the hooks are connected; while disconnected,
    // references those objects hold are neither taken nor given back.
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
    // Also reached when check() is false, so a failed probe leaves no Python error.
    PyErr_Clear();
    return false;
}

// `out` must point at an object of the C++ type chosen for `target`; an enum value outside the
// listed cases answers false.
bool hookToNumber(_object* obj, PythonNumberTarget target, void* out) {
    // Each hook builds this guard before using the interpreter, and it clears any error it caused
    // itself before answering false.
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
    // Uses the object's own str(), so any object gives text: 5 gives "5" and None gives "None".
    // Only a failing __str__ or an unencodable result answers false.
    PyRef text(PyObject_Str(obj));
    if (text && python_layer::stringFromPython(text.get(), out))
        return true;
    PyErr_Clear();
    return false;
}

// Any object with a length of exactly 4 and integer indexing qualifies, whether a list, tuple or
// bound vector. [1, 2, 3] fails at the length test, and an object without a length also fails
// there, with its error cleared. The values are gathered locally first, so `out` changes only on
// full success.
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

// Appends to `out` without clearing it first. When a later item is not a str, the items already
// pushed stay in `out` although the answer is false. An empty sequence answers true and adds
// nothing.
bool hookToTextList(_object* obj, std::vector<String>& out) {
    PendingErrorGuard keepPending;
    Py_ssize_t n = PyObject_Length(obj);
    if (n < 0) {
        PyErr_Clear();
        return false;
    }
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyRef index(PyLong_FromSsize_t(i));
        PyRef item(index ? PyObject_GetItem(obj, index.get()) : nullptr);
        String text;
        if (!item || !PyUnicode_Check(item.get()) || !python_layer::stringFromPython(item.get(), text)) {
            PyErr_Clear();
            return false;
        }
        out.push_back(text);
    }
    return true;
}

// The pattern loader seen by engine code never throws. Any Python or C++ failure is reported at
// this position and answered as a null handle.
Handle<Object> hookLoadPattern(const String& module, const String& pattern, const Handle<Object>& parent,
                               const String& name) {
    try {
        return loadFromPatternToHandle(module, pattern, parent, name);
    } catch (...) {
        reportCurrentException(__FILE__, __LINE__);
        return Handle<Object>();
    }
}

// Always reports success; `out` is whatever reflectorForPythonObject answers, which may be null.
bool hookToReflector(_object* obj, ReflectorPtr& out) {
    out = python_layer::reflectorForPythonObject(obj);
    return true;
}

// variantToPython answers a new reference, and steal hands that single reference to `out`, so no
// extra increment is needed.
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

// ---- process exit ----------------------------------------------------------------------

// Runs before the engine's statics are destroyed (it is registered after the
// log exists). The interpreter itself is never finalized: the binding keeps
// Python objects in its own statics. What the Python layer keeps is dropped
// here while everything still works; Python objects that engine statics
// still hold are then left alone instead of being released into a process
// whose engine singletons are being torn down.
void atProcessExit() {
    // Nothing to do when the interpreter never started.
    if (!pythonStarted)
        return;
    // Flushes Python's own stream objects so that text they still hold reaches the output before
    // exit. A missing stream is skipped.
    for (const char* name : {"stdout", "stderr"}) {
        if (PyObject* stream = PySys_GetObject(name)) {
            PyRef flushed(PyObject_CallMethod(stream, "flush", nullptr));
        }
    }
    // Errors raised by a failing flush are dropped here rather than left pending.
    PyErr_Clear();
    if (pythonProvider)
        pythonProvider->clear();
    // Disconnecting last means that Python references dropped by engine statics from here on are
    // no longer given back to the interpreter.
    setPythonHooksConnected(false);
}

// Builds "The Python interpreter could not start: ", then "func: " when a function name is
// present, then the error message or "unknown error", and ends the process through KV_FATAL.
void checkStatus(const PyStatus& status) {
    if (PyStatus_Exception(status)) {
        std::string message = std::string("The Python interpreter could not start: ") +
                              (status.func ? std::string(status.func) + ": " : std::string()) +
                              (status.err_msg ? status.err_msg : "unknown error");
        KV_FATAL(message.c_str());
    }
}

}  // namespace

// ---- values -----------------------------------------------------------------------------

namespace python_layer {

// With surrogateescape, bytes that are not valid UTF-8 become lone surrogates instead of failing;
// for example, byte 0xFF becomes U+DCFF. stringFromPython turns them back into the same bytes, so
// any String survives a round trip.
PyObject* stringToPython(const String& s) {
    return PyUnicode_DecodeUTF8(s.toCString(), static_cast<Py_ssize_t>(s.size()), "surrogateescape");
}

// Sets TypeError and answers false for a non-str. The fast path reads the str's UTF-8 form, which
// fails with UnicodeEncodeError when lone surrogates are present; only that error leads to the
// slower re-encoding, and every other error is left pending.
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

// Answers a new reference, or null with a Python error set. A null reflector and a null Python
// value both become None, as does VT_INVALID.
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
                // Throws the binding's exception when no Python class is bound for ReflectorPtr;
                // the catch below turns that into the TypeError naming the type.
                return boundValueToPython(p);
            }
            case Variant::VT_HANDLE:
                return boundValueToPython(std::get<Variant::VT_HANDLE>(storage));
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
                // A quaternion leaves as a plain 4-tuple of floats in the order r, i, j, k.
                return Py_BuildValue("(dddd)", static_cast<double>(q.r), static_cast<double>(q.i),
                                     static_cast<double>(q.j), static_cast<double>(q.k));
            }
            // Reached for VT_NUM_TYPES and any other value outside the enum.
            default:
                break;
        }
    } catch (const bp::error_already_set&) {
        // The binding's own error is dropped so that the caller sees the TypeError below. For
        // example, a VT_HANDLE with no bound class gives "Variant type VT_HANDLE not convertible
        // to Python".
        PyErr_Clear();
    } catch (const std::bad_alloc&) {
        // Sets MemoryError.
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
    // The reinterpret_cast is valid only because the caller has matched the exact bound type, so
    // obj really is a binding instance.
    auto* inst = reinterpret_cast<bp::objects::instance<>*>(obj);
    return inst->objects ? static_cast<T*>(inst->objects->holds(bp::type_id<T>(), false)) : nullptr;
}

PyTypeObject* boundClassOf(const bp::converter::registration& r) {
    // Null until the module has registered the class, which is why the caller tests the type it
    // returns before comparing.
    return r.m_class_object;
}
}  // namespace

// Answers false only with a Python error set, which happens for an int outside the 64-bit range or
// a str that cannot be encoded. Every other object gives a value. The order of the checks matters:
// bool is tested before the general int check, so True becomes a bool and not 1.
bool variantFromPython(PyObject* obj, Variant& out) {
    // The common arguments of a call first, by exact type: the checks below
    // would come to the same value after several others, and for a handle
    // after a search of the converter registry.
    PyTypeObject* type = Py_TYPE(obj);
    // The exact type excludes bool, whose type is PyBool_Type. The valid range is -2^63 to 2^63-1,
    // so 2**63 raises OverflowError.
    if (type == &PyLong_Type) {
        int overflow = 0;
        long long value = PyLong_AsLongLongAndOverflow(obj, &overflow);
        if (overflow) {
            PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to a 64-bit integer");
            return false;
        }
        // -1 is a legitimate value; only -1 together with a pending error means failure.
        if (value == -1 && PyErr_Occurred())
            return false;
        out = static_cast<int64_t>(value);
        return true;
    }
    PyTypeObject* handleType = boundClassOf(bp::converter::registered<Handle<Object>>::converters);
    // Handle subclasses, and handles whose holder is empty, go on to the registry lookup further
    // down.
    if (type == handleType && handleType) {
        if (const Handle<Object>* h = heldValueOfExactInstance<Handle<Object>>(obj)) {
            out = *h;
            return true;
        }
    }
    // None becomes the unset value, which variantToPython turns back into None.
    if (obj == Py_None) {
        out.unset();
        return true;
    }
    if (PyBool_Check(obj)) {
        out = (obj == Py_True);
        return true;
    }
    if (PyLong_Check(obj)) {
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
    if (PyFloat_Check(obj)) {
        // Values arrive in single precision, as they always have for scripts;
        // beyond the float range they become infinities (defined, not a
        // narrowing out of range).
        double d = PyFloat_AS_DOUBLE(obj);
        // The comparisons are false for NaN, so a NaN passes through the cast unchanged. For
        // example, 1e39 becomes +inf, and 0.1 becomes 0.1f, about 0.10000000149 once widened
        // again.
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
    // Handles, vectors and reflectors are tried in that order, each only through lvalue
    // converters, so a plain tuple matches none of them.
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
    // obj is borrowed, while steal takes over one reference, so one is added first. Anything not
    // matched above, such as tuples, lists or callables, is kept as the Python object itself.
    Py_INCREF(obj);
    out = PythonObject::steal(obj);
    return true;
}

void reportPythonError(const char* file, int line) {
    // Takes the pending error, so the indicator is clear after the report.
    String text = getCurrentPythonTraceback();
    Assertions::doAssert(AM_ASSERT, AC_GENERAL, String::fromStaticCString(file), line, String(), text);
}

// Takes the pending error as text; the indicator is clear afterwards.
String takePythonErrorText() {
    return getCurrentPythonTraceback();
}

}  // namespace python_layer

// ---- start-up -----------------------------------------------------------------------------

void initPython() {
    // Makes a second call harmless.
    if (pythonStarted) {
        KV_WARN("initPython: the interpreter is already running; nothing done.");
        return;
    }
    // An interpreter that is running but not started here means another host started it. Modules
    // added through the inittab have to be registered before the interpreter starts, which is why
    // this is fatal.
    if (Py_IsInitialized()) {
        // Another host started it: the module could no longer be registered.
        KV_FATAL("initPython: a Python interpreter was started elsewhere; the module _Kivra cannot be added to it.");
    }

    // The log must outlive the exit handler registered below.
    Logger();

    // Has to precede the start of the interpreter, so that importing "_Kivra" finds PyInit__Kivra.
    if (PyImport_AppendInittab("_Kivra", &PyInit__Kivra) == -1)
        KV_FATAL("initPython: the module _Kivra could not be registered.");

    PyPreConfig preconfig;
    // Isolated pre-configuration ignores the environment; UTF-8 mode makes the file system and
    // standard stream encodings UTF-8 whatever the locale.
    PyPreConfig_InitIsolatedConfig(&preconfig);
    preconfig.utf8_mode = 1;
    checkStatus(Py_PreInitialize(&preconfig));

    PyConfig config;
    // Isolated configuration reads no environment variables and no user site directory;
    // site_import = 0 also skips the site module.
    PyConfig_InitIsolatedConfig(&config);
    config.site_import = 0;
    config.pathconfig_warnings = 0;
    config.buffered_stdio = 0;  // script output interleaves with the log
    // No Python home: the interpreter's own default works, "." would not.
    PyStatus status = PyConfig_SetString(&config, &config.program_name, L"./Kivra");
    // Each configuration step runs only when the previous one succeeded, so `status` holds the
    // first failure. The configuration is cleared in every case before checkStatus may end the
    // process.
    if (!PyStatus_Exception(status)) {
        // Makes the interpreter use exactly this list instead of computing a search path.
        config.module_search_paths_set = 1;
        status = PyWideStringList_Append(&config.module_search_paths, L"../scripts");
    }
    if (!PyStatus_Exception(status))
        status = PyWideStringList_Append(&config.module_search_paths, L"../python.zip");
    if (!PyStatus_Exception(status))
        status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    checkStatus(status);
    // Reached only on success, because checkStatus is fatal otherwise.
    pythonStarted = true;

    registerConverters();

    try {
        // Runs PyInit__Kivra. A failure is reported as a critical assertion with its traceback,
        // and the process ends.
        bp::import("_Kivra");
    } catch (const bp::error_already_set&) {
        String text = getCurrentPythonTraceback();
        Assertions::doAssert(AM_CRITICAL_ASSERT, AC_GENERAL, String::fromStaticCString(__FILE__), __LINE__, String(),
                             text);
        Assertions::endProcess();
    }

    // The search path, replaced as a whole (start-up already set the same).
    {
        // Replaces sys.path with a new list. Failure is only a verify-level report, and start-up
        // continues.
        PyRef path(Py_BuildValue("[ss]", "../scripts", "../python.zip"));
        if (!path || PySys_SetObject("path", path.get()) != 0) {
            String text = getCurrentPythonTraceback();
            Assertions::doAssert(AM_VERIFY, AC_GENERAL, String::fromStaticCString(__FILE__), __LINE__, String(), text);
        }
    }

    // Must follow setting pythonStarted, since connecting does nothing before that.
    setPythonHooksConnected(true);

    pythonProvider = new PythonReflectionProvider();
    Reflection().addProvider(pythonProvider);

    // Registered after Logger() was constructed. Exit handlers and static destructors run in
    // reverse order of registration, so this handler runs while the log still exists.
    std::atexit(&atProcessExit);
}

bool isPythonInitialized() {
    return pythonStarted;
}

void setPythonHooksConnected(bool connected) {
    // Disconnecting works whether or not the interpreter ever started: it installs empty hooks and
    // removes the recorder and the pattern loader.
    if (!connected) {
        installPythonHooks(PythonHooks());
        setEditedPropertyRecorder(nullptr);
        setPatternLoader(nullptr);
        return;
    }
    if (!pythonStarted)
        return;
    PythonHooks hooks;
    hooks.incRef = &hookIncRef;
    hooks.decRef = &hookDecRef;
    hooks.toNumber = &hookToNumber;
    hooks.toText = &hookToText;
    hooks.toFloat4 = &hookToFloat4;
    hooks.toTextList = &hookToTextList;
    hooks.toReflector = &hookToReflector;
    hooks.fromVariant = &hookFromVariant;
    installPythonHooks(hooks);
    setEditedPropertyRecorder(&recordEditedProperty);
    setPatternLoader(&hookLoadPattern);
}

// ---- errors --------------------------------------------------------------------------------

String getCurrentPythonTraceback() {
    // Before the interpreter starts there can be no pending error, so the fixed text is answered.
    if (!pythonStarted)
        return String::fromStaticCString(noErrorText);

    PyObject* rawType = nullptr;
    PyObject* rawValue = nullptr;
    PyObject* rawTraceback = nullptr;
    // Takes ownership of the three references and clears the indicator.
    PyErr_Fetch(&rawType, &rawValue, &rawTraceback);
    if (!rawType) {
        Py_XDECREF(rawValue);
        Py_XDECREF(rawTraceback);
        return String::fromStaticCString(noErrorText);
    }
    // Errors set from C are not normalized, and the interpreter only prints
    // a normalized exception with its traceback attached.
    PyErr_NormalizeException(&rawType, &rawValue, &rawTraceback);
    // PyRef adopts the references. Attaching the traceback to the normalized value lets the
    // display show it.
    PyRef type(rawType), value(rawValue), traceback(rawTraceback);
    if (value && traceback)
        PyException_SetTraceback(value.get(), traceback.get());

    // A borrowed reference to the current sys.stderr, so it can be put back after the capture.
    PyRef oldStderr = PyRef::borrow(PySys_GetObject("stderr"));
    String text;
    bool captured = false;
    {
        // Points sys.stderr at an io.StringIO while PyErr_Display writes to it, then reads the
        // buffer back with getvalue.
        PyRef io(PyImport_ImportModule("io"));
        PyRef buffer(io ? PyObject_CallMethod(io.get(), "StringIO", nullptr) : nullptr);
        if (buffer && PySys_SetObject("stderr", buffer.get()) == 0) {
            PyErr_Display(type.get(), value ? value.get() : Py_None, traceback ? traceback.get() : Py_None);
            // PyErr_Display can itself raise while writing; its output is read only when it did
            // not.
            if (!PyErr_Occurred()) {
                PyRef content(PyObject_CallMethod(buffer.get(), "getvalue", nullptr));
                captured = content && python_layer::stringFromPython(content.get(), text);
            }
        }
    }

    if (captured) {
        // Put back only on success. The failure path below resets sys.stderr to sys.__stderr__
        // instead.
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
    // Takes whatever error the failed capture left, which may be none.
    PyErr_Fetch(&secondType, &secondValue, &secondTraceback);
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
    // Drops anything the second display raised, so the indicator is always clear on return.
    PyErr_Clear();
    return String::fromStaticCString(secondErrorText);
}

String describeCurrentException() {
    // Outside a catch handler there is no current exception, and rethrowing would end the process,
    // so a fixed text is answered.
    if (!std::current_exception())
        return "No exception is being handled."_s;
    try {
        throw;
    } catch (const bp::error_already_set&) {
        return getCurrentPythonTraceback();
    } catch (const std::exception& e) {
        String text = String::copyFrom(std::string("C++ exception: ") + e.what());
        // A C++ exception can leave a Python error pending as well; its traceback is appended on a
        // new line and the indicator cleared.
        if (pythonStarted && PyErr_Occurred())
            text = text + "\n"_s + getCurrentPythonTraceback();
        return text;
    } catch (...) {
        if (pythonStarted && PyErr_Occurred())
            return getCurrentPythonTraceback();
        return "Unknown C++ exception."_s;
    }
}

void reportCurrentException(const char* file, int line) {
    String text = describeCurrentException();
    Assertions::doAssert(AM_ASSERT, AC_GENERAL, String::fromStaticCString(file), line, String(), text);
}

namespace python_detail {
// noexcept, so reporting, which can throw (for example on allocation), is wrapped; any failure
// while reporting is swallowed.
ErrorReturn<Variant> callFailureAfterException(const std::source_location& where) noexcept {
    try {
        reportCurrentException(where.file_name(), static_cast<int>(where.line()));
    } catch (...) {
        // Reporting must not throw out of the guard; the failure code stands.
    }
    return ErrorReturn<Variant>(ErrorCode(ErrorCode::CALL_FAILURE));
}
}  // namespace python_detail

ErrorReturn<Variant> callFromEngine(const ReflectorPtr& thing, SavedArguments& args, std::source_location where) {
    // A null thing is answered without any report.
    if (!thing)
        return ErrorReturn<Variant>(ErrorCode::NOT_CALLABLE);
    return runGuarded([&] { return thing->do_call(args); }, where);
}

// ---- patterns -------------------------------------------------------------------------------

PythonObject loadFromPattern(const String& module, const String& pattern, const Handle<Object>& parent, String name) {
    // Throws a C++ logic_error, not a Python error, because there is no interpreter to hold one.
    if (!pythonStarted)
        throw std::logic_error("loadFromPattern: the Python interpreter is not running");
    // Checked before importing, so names from content cannot become relative imports.
    if (!isPlainModuleName(module))
        raise(PyExc_ValueError, "Not a module name: '"_s + module + "'"_s);
    // Each step runs only when the one before succeeded, so a failed import or a missing attribute
    // reaches the throw with its own error pending.
    PyRef mod(PyImport_ImportModule(module.toCString()));
    PyRef patternName(mod ? python_layer::stringToPython(pattern) : nullptr);
    PyRef function(patternName ? PyObject_GetAttr(mod.get(), patternName.get()) : nullptr);
    if (!function)
        bp::throw_error_already_set();
    PyRef parentArg(boundValueToPython(parent));
    PyRef nameArg(python_layer::stringToPython(name));
    if (!nameArg)
        bp::throw_error_already_set();
    // The pattern receives exactly two positional arguments: the parent handle and the name.
    PyRef result(PyObject_CallFunctionObjArgs(function.get(), parentArg.get(), nameArg.get(), nullptr));
    if (!result)
        bp::throw_error_already_set();
    // Ownership of the call's new reference passes to the PythonObject.
    return PythonObject::steal(result.release());
}

Handle<Object> loadFromPatternToHandle(const String& module, const String& pattern, const Handle<Object>& parent,
                                       String name) {
    PythonObject result = loadFromPattern(module, pattern, parent, name);
    PyRef zero(PyLong_FromLong(0));
    // Indexing by the int 0 works for tuples, lists and mappings with key 0; for example, a
    // pattern answering (handle, extra) gives the handle.
    PyRef item(zero ? PyObject_GetItem(result.get(), zero.get()) : nullptr);
    if (!item)
        bp::throw_error_already_set();
    // Points into item's storage. The return statement copies the handle before item is released.
    const Handle<Object>* h = boundValueFromPython<Handle<Object>>(item.get());
    if (!h)
        raise(PyExc_TypeError, "Item 0 of what pattern "_s + module + "."_s + pattern + " answered is not a Handle_"_s);
    return *h;
}

ReflectorPtr getReflectorForPythonObject(const PythonObject& m) {
    // Before start-up every object answers null.
    if (!pythonStarted)
        return ReflectorPtr();
    return python_layer::reflectorForPythonObject(m.get());
}

// ---- the module's engine operations ------------------------------------------------------------

PyObject* callReflectedThingNative(const IReflectedThing& thing, PyObject* sequence) {
    // A non-sequence answers -1 with its error set, which is thrown as is.
    Py_ssize_t count = PyObject_Size(sequence);
    if (count < 0)
        bp::throw_error_already_set();
    // raise never returns, so calling `failed` ends the function with a RuntimeError such as "Call
    // to <thing> failed: <code>".
    auto failed = [&](const ErrorCode& code) {
        raise(PyExc_RuntimeError, "Call to "_s + thing.toString() + " failed: "_s + code.toString());
    };
    if (!SavedArguments::fits(static_cast<size_t>(count)))
        failed(ErrorCode(ErrorCode::CALL_FAILURE, IReflectedThing::WRONG_ARGUMENT_COUNT));

    SavedArguments callArgs(static_cast<size_t>(count));
    // Exact tuples and lists have a plain item array. Subclasses go through PyObject_GetItem, so
    // an overridden __getitem__ is honored.
    if (PyTuple_CheckExact(sequence) || PyList_CheckExact(sequence)) {
        // Borrowed items: the sequence holds them for the call.
        PyObject** items = PySequence_Fast_ITEMS(sequence);
        for (Py_ssize_t i = 0; i < count; ++i)
            if (!python_layer::variantFromPython(items[i], callArgs[static_cast<size_t>(i)]))
                bp::throw_error_already_set();
    } else {
        for (Py_ssize_t i = 0; i < count; ++i) {
            PyRef index(PyLong_FromSsize_t(i));
            PyRef item(index ? PyObject_GetItem(sequence, index.get()) : nullptr);
            if (!item || !python_layer::variantFromPython(item.get(), callArgs[static_cast<size_t>(i)]))
                bp::throw_error_already_set();
        }
    }

    // A failed call becomes a Python RuntimeError and not a Variant; a success is converted and
    // answered as a new reference.
    ErrorReturn<Variant> result = thing.do_call(callArgs);
    if (!result.code.succeeded())
        failed(result.code);
    PyObject* converted = python_layer::variantToPython(result.value);
    if (!converted)
        bp::throw_error_already_set();
    return converted;
}

bp::object callReflectedThing(const ReflectorPtr& thing, bp::object args) {
    // The handle takes over the new reference without adding one.
    return bp::object(bp::handle<>(callReflectedThingNative(*thing, args.ptr())));
}

ReflectorPtr getHandleType(const Handle<Object>& h) {
    // A handle whose object no longer exists answers a null type.
    Object* obj = ObjectMap().lookup(h);
    return obj ? obj->getType() : ReflectorPtr();
}

bool handleIsValid(const Handle<Object>& h) {
    return ObjectMap().lookup(h) != nullptr;
}

void outputDebugStringFromPython(bp::object text) {
    // None writes nothing. Any other non-str raises TypeError through stringFromPython.
    if (text.is_none())
        return;
    String s;
    if (!python_layer::stringFromPython(text.ptr(), s))
        bp::throw_error_already_set();
    // The size is passed along, so embedded zero bytes are kept.
    Debugger::output(s.toCString(), s.size());
}

void writeLogFromPython(const String& text) {
    Logger().writeLine(Logger_::I_INFO, text);
}

// Accepts dot-separated segments of ASCII letters, digits and underscores, where a segment may not
// start with a digit and no segment is empty. "objects.GameObjects" passes; ".loader", "a..b",
// "a.", "1a", "a.1b" and "a/b" all fail, as do names with bytes outside ASCII.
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
    // A name ending in a dot leaves segmentStart true and fails here.
    return !segmentStart;
}
