#pragma once

// Reflected classes that exist only in the test binary. Nothing registers
// them by hand: the build generates their records, lists, factories,
// invokers and enumeration names from this header (the test binary's own
// generated table), exactly as it does for the engine's headers. The shapes
// below are the ones that trip a documentation-driven generator: overloads
// named through class typedefs, a friend declaration before a parameter of
// the befriended class, private enumerations, shared enumerator values,
// templates and operators next to ordinary members.

#include "core/base/ErrorCode.h"
#include "core/base/String.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "core/object/Object.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/Variant.h"

#include <cstdint>

class GenPartner;

class GenProbe : public Object {
    ENABLE_REFLECTOR_AND_DC(GenProbe)
    // Declared before the members that take a GenPartner: the parameters
    // must still name the class, not this declaration.
    friend class GenPartner;

public:
    typedef int32_t Count;
    using Label = String;

    // Shared values: the first declared name is the one printed.
    enum Shade : int32_t {
        SHADE_DARK = 0,
        SHADE_DIM = 4,
        SHADE_GLOOM = SHADE_DIM,
        SHADE_BRIGHT = 1 << 3,
        SHADE_MASK = SHADE_DIM | SHADE_BRIGHT,
    };
    enum class Mood : uint8_t { Calm, Wary = 'W', Scared };

    GenProbe() = default;
    ~GenProbe() override = default;

    // Properties: "count" (getter and two setters, the last one wins),
    // "label", "shade", "partner"; "secretLevel" is private and still
    // reflected.
    Count getCount() const { return count; }
    void setCount(Count c) { count = c; }
    void setCount(double c) { count = static_cast<Count>(c * 10.0); }
    Label getLabel() const { return label; }
    void setLabel(const Label& l) { label = l; }
    Shade getShade() const { return shade; }
    void setShade(Shade s) { shade = s; }
    Mood getMood() const { return mood; }
    void setMood(Mood m) { mood = m; }
    Handle<GenPartner> getPartner() const { return partner; }
    void setPartner(Handle<GenPartner> p) { partner = p; }

    // Overloads, picked by their exact signatures.
    Count add(Count a, Count b) const { return a + b; }
    Count add(Count a) const { return a + count; }
    double add(double a, double b) const { return a + b + 0.5; }

    virtual String describe() const { return "probe"_s; }
    static Count twice(Count x) { return 2 * x; }
    // A default argument is still an argument to pass.
    Count scaled(Count factor = 2) const { return count * factor; }
    // Writes into its argument: reflected callers keep their own value.
    void grow(Vec4& v) { v.x += 1.0f; }
    ErrorReturn<Count> checkedHalf(Count x) const {
        return ErrorReturn<Count>(x / 2, x % 2 ? ErrorCode::OUT_OF_BOUNDS : ErrorCode::SUCCESS);
    }

    // An overload pair after the friend declaration: the handle form is
    // callable, the reference form has no Variant conversion.
    void touch(Handle<GenPartner> p);
    void touch(GenPartner& p);
    // No Variant conversion either: records without invokers.
    void usePointer(const Count* p) { count = p ? *p : 0; }
    template <class T>
    T echo(T v) const {
        return v;
    }
    bool operator==(const GenProbe& other) const { return count == other.count; }

    static_assert(sizeof(Count) == 4, "a declaration Doxygen must not take for a member");

    Count count = 0;

private:
    enum Secret : int32_t { SECRET_LOW = 3, SECRET_HIGH = SECRET_LOW * 5 + 'A' };

    Secret getSecretLevel() const { return secret; }
    void setSecretLevel(Secret s) { secret = s; }

    Label label;
    Shade shade = SHADE_DARK;
    Mood mood = Mood::Calm;
    Secret secret = SECRET_LOW;
    Handle<GenPartner> partner;
};

// Inherits GenProbe's members; its own describe() replaces the base's in its
// member list and its own setCount(Count) comes before the inherited ones.
class GenProbeChild : public GenProbe {
    ENABLE_REFLECTOR_AND_DC(GenProbeChild)

public:
    String describe() const override { return "child"_s; }
    void setCount(Count c) { count = c + 1000; }
};

class GenPartner : public Object {
    ENABLE_REFLECTOR_AND_DC(GenPartner)

public:
    int32_t getVisits() const { return visits; }
    void visit(Handle<GenProbe> probe) {
        if (probe.lookup())
            ++visits;
    }

private:
    int32_t visits = 0;
};

// Reflected but not constructible: its record has no factory.
class GenAbstractProbe : public Object {
    ENABLE_REFLECTOR(GenAbstractProbe)

public:
    virtual int32_t pure() const = 0;
};

inline void GenProbe::touch(Handle<GenPartner> p) {
    if (GenPartner* partnerObject = p.lookup().get())
        touch(*partnerObject);
}

inline void GenProbe::touch(GenPartner& p) {
    p.visit(getTypedHandle());
}
