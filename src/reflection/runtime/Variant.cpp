#include "reflection/runtime/Variant.h"

#include "reflection/runtime/IReflectedThing.h"

#include <cstdint>

String Variant::toString() const {
    static const String text = "<variant>"_s;
    return text;
}

// An enumeration parameter accepts an enumerator record (a script passing the
// reflected enumerator) or a number. Any other record is refused rather than
// read as 0: a function or class handed where an enumerator belongs is a
// script error that must not pass as the first enumerator.
ErrorReturn<int32_t> Variant::readEnumValue() const {
    if (getType() == VT_REFLECTOR) {
        const ReflectorPtr& p = std::get<VT_REFLECTOR>(storage);
        if (!p || p->getKind() != IReflectedThing::ENUMVALUE)
            return object_detail::notConvertible<int32_t>();
        return object_detail::converted(static_cast<int32_t>(static_cast<uint32_t>(p->getEnumValue())));
    }
    // An integer beyond 32 bits names no enumerator: refused, not cut to its
    // low bits.
    if (getType() == VT_INT64) {
        int64_t v = std::get<VT_INT64>(storage);
        if (v < INT32_MIN || v > INT32_MAX)
            return object_detail::notConvertible<int32_t>();
    }
    return get<int32_t>();
}

ErrorReturn<PythonObject> Variant::readPythonObject() const {
    if (getType() == VT_PYTHON)
        return object_detail::converted(std::get<VT_PYTHON>(storage));
    auto hook = pythonHooks().fromVariant;
    PythonObject out;
    if (!hook || !hook(*this, out))
        return object_detail::notConvertible<PythonObject>();
    return object_detail::converted(out);
}
