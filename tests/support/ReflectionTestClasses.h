#pragma once

// A small reflected class family with a hand-written record table
// (ReflectionTestRecords.cpp), for the reflection runtime tests.
//
//   Object <- RtBase <- RtDerived
//   Object <- RtOther
//   Object <- RtAbstract (no factory)

#include "core/base/ErrorCode.h"
#include "core/math/Vector.h"
#include "core/memory/Allocators.h"
#include "core/object/Handle.h"
#include "core/object/Object.h"
#include "reflection/database/DoxyElement.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/Variant.h"
#include "support/FakeReflectedThing.h"

#include <cstdint>
#include <vector>

class RtDerived;

class RtBase : public Object {
    ENABLE_REFLECTOR_AND_DC(RtBase)
public:
    enum Mode : int32_t { MODE_IDLE = 0, MODE_RUN = 7 };

    RtBase();
    ~RtBase() override;

    int32_t getValue() const { return value; }
    void setValue(int32_t v) { value = v; }
    // A later setter of the same property: the one the property keeps.
    void setValue(double v) { value = static_cast<int32_t>(v) * 100; }

    virtual String describe() const { return "base"_s; }
    int32_t add(int32_t a, int32_t b) const { return a + b; }
    String join(const String& a, const String& b) const { return a + b; }
    Mode getMode() const { return mode; }
    void setMode(Mode m) { mode = m; }
    static int32_t twice(int32_t x) { return 2 * x; }
    // Writes into its argument: reflected callers keep their own value.
    void grow(Vec4& v) {
        v.x += 1.0f;
        lastGrown = v;
    }
    // Odd numbers: OUT_OF_BOUNDS, with the rounded-down half as the value.
    ErrorReturn<int32_t> halve(int32_t x) const {
        return ErrorReturn<int32_t>(x / 2, x % 2 ? ErrorCode::OUT_OF_BOUNDS : ErrorCode::SUCCESS);
    }
    ErrorCode refuse() const { return ErrorCode(ErrorCode::BAD_HANDLE, 5); }
    ErrorReturn<Variant> echo(const Variant& v) const { return ErrorReturn<Variant>(v, ErrorCode::UNKNOWN_KEY); }
    void link(Handle<RtDerived> p) { partner = p; }
    int32_t sum5(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) const { return a + b + c + d + e; }
    void usePointer(int32_t* p) { value = p ? *p : 0; }

    // Shapes that make no property.
    int32_t get() const { return 1; }
    int32_t getScaled(int32_t factor) const { return value * factor; }
    void setDefault() { value = 0; }
    bool getHidden() const { return true; }  // has no invoker in the table
    static int32_t getCount() { return 3; }

    int32_t getStuff = 0;  // a variable named like a getter

    // Written by the constructor: the object's own handle while it was built.
    Handle<Object> handleInConstructor;
    static int32_t destroyed;

    int32_t value = 0;
    Mode mode = MODE_IDLE;
    Handle<RtDerived> partner;
    Vec4 lastGrown;

private:
    int32_t secret() const { return 42; }
};

class RtDerived : public RtBase {
    ENABLE_REFLECTOR_AND_DC(RtDerived)
public:
    String describe() const override { return "derived"_s; }
};

class RtOther : public Object {
    ENABLE_REFLECTOR_AND_DC(RtOther)
public:
    RtOther() = default;
};

class RtAbstract : public Object {
    ENABLE_REFLECTOR(RtAbstract)
public:
    virtual int32_t pure() const = 0;
};

// Binds the core records and the table above (once) and registers them.
void bindReflectionTestRecords();

// Records of the table by qualified name, for direct access in tests.
const DoxyElement& rtRecord(const char* qualifiedName);

// Category the tests create their objects under.
AllocationCategory& rtCategory();

// A new object of class T through T's record, under rtCategory().
template <class T>
Handle<T> rtMake() {
    bindReflectionTestRecords();
    return unchecked_handle_cast<T>(T::staticType->construct(rtCategory()));
}

// A reflected thing that counts its references and keeps the arguments of
// its last call; everything else answers nothing.
class RtCountingThing : public FakeReflectedThing {
public:
    mutable int acquired = 0;
    mutable int released = 0;
    mutable int calls = 0;
    mutable std::vector<Variant> lastArgs;
    size_t argCount = 0;

    int held() const { return acquired - released; }

    String toString() const override { return "FUNCTION counting"_s; }
    String getName() const override { return "counting"_s; }
    String getQualifiedName() const override { return "Rt::counting"_s; }
    String getDefinitionLocation() const override { return "here(1)"_s; }
    size_t getArgCount() const override { return argCount; }
    TypeDescription getArgType(size_t i) const override { return reinterpret_cast<TypeDescription>(i + 100); }
    ErrorReturn<Variant> do_call(SavedArguments& args) const override {
        ++calls;
        lastArgs.clear();
        for (size_t i = 0; i < args.getArgCount(); ++i)
            lastArgs.push_back(args[i]);
        return ErrorReturn<Variant>(Variant(static_cast<int32_t>(args.getArgCount())), ErrorCode::SUCCESS);
    }

private:
    void acquireRef() const override { ++acquired; }
    void releaseRef() const override { ++released; }
};
