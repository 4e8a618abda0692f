/*
 * Pairs each field with a getter and a setter that only reads or stores it, so each watched
 * property reads back exactly what was last set; getFixed reads no field and returns 3.5 every
 * time.
 */
#pragma once

// A reflected object with one property of every kind the watch bars map,
// for the watch-bar tests.

#include "core/base/String.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "core/object/Object.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>

class WatchProbe : public Object {
    ENABLE_REFLECTOR_AND_DC(WatchProbe)
public:
    WatchProbe() = default;

    float getSpeed() const { return speed; }
    void setSpeed(float val) { speed = val; }
    int64_t getCount() const { return count; }
    void setCount(int64_t val) { count = val; }
    bool getLit() const { return lit; }
    void setLit(bool val) { lit = val; }
    String getLabel() const { return label; }
    void setLabel(const String& val) { label = val; }
    Vec4 getOffset() const { return offset; }
    void setOffset(const Vec4& val) { offset = val; }
    Quaternion getTurn() const { return turn; }
    void setTurn(const Quaternion& val) { turn = val; }
    Handle<Object> getTarget() const { return target; }
    void setTarget(const Handle<Object>& val) { target = val; }
    // Read-only: there is no setter.
    float getFixed() const { return 3.5f; }

    float speed = 1.5f;
    // 5 << 33 is 42949672960, above the 32-bit maximum of 2147483647, and its low 32 bits are all
    // zero, so a read through a 32-bit type would show 0.
    int64_t count = int64_t(5) << 33;
    bool lit = true;
    String label;
    Vec4 offset = Vec4(1, 2, 3, 0);
    Quaternion turn;
    Handle<Object> target;
};
