#pragma once

// Shared by the Variant tests: a reflected thing that counts its references
// and records the arguments it is called with, and stand-in Python hooks over
// fake objects, so the Variant side of the Python seam is tested without an
// interpreter.

#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/PythonObject.h"
#include "reflection/runtime/SavedArguments.h"
#include "reflection/runtime/Variant.h"
#include "support/FakeReflectedThing.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace varianttest {

// A reflected thing with a reference ledger. Its kind and enumerator value
// are settable, and do_call keeps a copy of the last arguments.
class CountingThing : public FakeReflectedThing {
public:
    explicit CountingThing(Kind kind = FUNCTION, uint64_t enumValue = 0) : kind(kind), enumValue(enumValue) {}

    mutable int acquired = 0;
    mutable int released = 0;
    int held() const { return acquired - released; }

    mutable SavedArguments lastArgs{0};
    mutable int calls = 0;

    String toString() const override { return "FUNCTION counting"_s; }
    String getName() const override { return "counting"_s; }
    String getQualifiedName() const override { return getName(); }
    Kind getKind() const override { return kind; }
    uint64_t getEnumValue() const override { return kind == ENUMVALUE ? enumValue : 0; }
    ErrorReturn<Variant> do_call(SavedArguments& args) const override {
        ++calls;
        lastArgs = args;
        return ErrorReturn<Variant>(Variant());
    }

private:
    void acquireRef() const override { ++acquired; }
    void releaseRef() const override { ++released; }

    Kind kind;
    uint64_t enumValue;
};

// ---- stand-in Python ----------------------------------------------------------

// What a fake Python object answers when asked for a value.
struct FakePyObject {
    int refs = 1;
    bool acceptsNumbers = false;
    double number = 0.0;  // the value every numeric target receives, cast
    bool hasText = false;
    const char* text = "";
    bool hasFloat4 = false;
    float items[4] = {0, 0, 0, 0};
    const IReflectedThing* wrapper = nullptr;  // answered by toReflector; null refuses
};

inline _object* asPy(FakePyObject& o) {
    return reinterpret_cast<_object*>(&o);
}
inline FakePyObject& fromPy(_object* o) {
    return *reinterpret_cast<FakePyObject*>(o);
}

// The last target the numeric hook was asked for.
inline PythonNumberTarget& lastNumberTarget() {
    static PythonNumberTarget t = PythonNumberTarget::Bool;
    return t;
}

inline PythonHooks fakePythonHooks() {
    PythonHooks h;
    h.incRef = [](_object* o) { ++fromPy(o).refs; };
    h.decRef = [](_object* o) { --fromPy(o).refs; };
    h.toNumber = [](_object* o, PythonNumberTarget target, void* out) {
        lastNumberTarget() = target;
        const FakePyObject& f = fromPy(o);
        if (!f.acceptsNumbers)
            return false;
        switch (target) {
            case PythonNumberTarget::Bool:
                *static_cast<bool*>(out) = f.number != 0.0;
                break;
            case PythonNumberTarget::Char:
                *static_cast<char*>(out) = static_cast<char>(f.number);
                break;
            case PythonNumberTarget::Int8:
                *static_cast<signed char*>(out) = static_cast<signed char>(f.number);
                break;
            case PythonNumberTarget::UInt8:
                *static_cast<unsigned char*>(out) = static_cast<unsigned char>(f.number);
                break;
            case PythonNumberTarget::Int16:
                *static_cast<int16_t*>(out) = static_cast<int16_t>(f.number);
                break;
            case PythonNumberTarget::UInt16:
                *static_cast<uint16_t*>(out) = static_cast<uint16_t>(f.number);
                break;
            case PythonNumberTarget::Int32:
                *static_cast<int32_t*>(out) = static_cast<int32_t>(f.number);
                break;
            case PythonNumberTarget::UInt32:
                *static_cast<uint32_t*>(out) = static_cast<uint32_t>(f.number);
                break;
            case PythonNumberTarget::Int64:
                *static_cast<int64_t*>(out) = static_cast<int64_t>(f.number);
                break;
            case PythonNumberTarget::UInt64:
                *static_cast<uint64_t*>(out) = static_cast<uint64_t>(f.number);
                break;
            case PythonNumberTarget::Float:
                *static_cast<float*>(out) = static_cast<float>(f.number);
                break;
            case PythonNumberTarget::Double:
                *static_cast<double*>(out) = f.number;
                break;
        }
        return true;
    };
    h.toText = [](_object* o, String& out) {
        const FakePyObject& f = fromPy(o);
        if (!f.hasText)
            return false;
        out = String::copyFrom(f.text);
        return true;
    };
    h.toFloat4 = [](_object* o, float out[4]) {
        const FakePyObject& f = fromPy(o);
        if (!f.hasFloat4)
            return false;
        std::memcpy(out, f.items, sizeof f.items);
        return true;
    };
    h.toReflector = [](_object* o, ReflectorPtr& out) {
        const FakePyObject& f = fromPy(o);
        if (!f.wrapper)
            return false;
        out = ReflectorPtr(f.wrapper);
        return true;
    };
    return h;
}

// Installs hooks for one test and restores "no Python" afterwards.
class ScopedPythonHooks {
public:
    // Restores whatever was installed before (the real interpreter's hooks
    // when another suite of this process started it).
    explicit ScopedPythonHooks(const PythonHooks& hooks) : previous(pythonHooks()) { installPythonHooks(hooks); }
    ~ScopedPythonHooks() { installPythonHooks(previous); }
    ScopedPythonHooks(const ScopedPythonHooks&) = delete;
    ScopedPythonHooks& operator=(const ScopedPythonHooks&) = delete;

private:
    PythonHooks previous;
};

}  // namespace varianttest
