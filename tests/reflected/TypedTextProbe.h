#pragma once

// A reflected object with one member per kind of number parameter, for the
// tests of typed text given to numbers: each member notes what it received.

#include "core/base/String.h"
#include "core/object/Object.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>
#include <string>

class TypedTextProbe : public Object {
    ENABLE_REFLECTOR_AND_DC(TypedTextProbe)
public:
    TypedTextProbe() = default;

    void takeInt(int32_t v) { received = "int " + std::to_string(v); }
    void takeByte(uint8_t v) { received = "byte " + std::to_string(v); }
    void takeInt64(int64_t v) { received = "int64 " + std::to_string(v); }
    void takeFloat(float v) { received = "float " + std::to_string(v); }
    void takeDouble(double v) { received = "double " + std::to_string(v); }
    void takeBool(bool v) { received = v ? "bool true" : "bool false"; }
    void takeText(const String& v) { received = "text [" + std::string(v.view()) + "]"; }
    void takeIntAndFloat(int32_t a, float b) { received = "pair " + std::to_string(a) + " " + std::to_string(b); }

    std::string received;
};
