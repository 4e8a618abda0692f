#pragma once

// Reflected classes that exist only in the test binary, for the game's
// tests: a component and a manager with properties of every kind that the
// property interpolator meets.

#include "core/base/String.h"
#include "core/level/AbstractComponent.h"
#include "core/level/NullManager.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>

// Properties of each kind, each write counted.
class LerpProbe : public AbstractComponent {
    ENABLE_REFLECTOR_AND_DC(LerpProbe)
public:
    LerpProbe() = default;

    int64_t getCount() const { return count; }
    void setCount(int64_t v) {
        count = v;
        ++writes;
    }
    bool getFlag() const { return flag; }
    void setFlag(bool v) {
        flag = v;
        ++writes;
    }
    double getAmount() const { return amount; }
    void setAmount(double v) {
        amount = v;
        ++writes;
    }
    Vec4 getVec() const { return vec; }
    void setVec(Vec4 v) {
        vec = v;
        ++writes;
    }
    Quaternion getTurn() const { return turn; }
    void setTurn(Quaternion v) {
        turn = v;
        ++writes;
    }
    String getLabel() const { return label; }
    void setLabel(String v) {
        label = v;
        ++writes;
    }
    Handle<Object> getTarget() const { return target; }
    void setTarget(Handle<Object> v) {
        target = v;
        ++writes;
    }
    // A property without a setter.
    double getFixed() const { return 7.0; }

    int64_t count = 0;
    bool flag = false;
    double amount = 0.0;
    Vec4 vec;
    Quaternion turn;
    String label;
    Handle<Object> target;
    int32_t writes = 0;
};

// A manager with one property.
class LerpProbeManager : public NullManager {
    ENABLE_REFLECTOR_AND_DC(LerpProbeManager)
public:
    LerpProbeManager() = default;

    double getLevel() const { return level; }
    void setLevel(double v) { level = v; }

    double level = 0.0;
};
