#pragma once

#include "core/math/Vector.h"

// What one steering behaviour asks of a body for the moment: an
// acceleration, a velocity change and a facing direction (zero when no
// facing is asked). Behaviours scale their output by a weight and add it to
// the entity's accumulated output.
struct SteeringOutput {
    Vec4 accel;
    Vec4 vel;
    Vec4 orientation;

    void reset() {
        accel = Vec4();
        vel = Vec4();
        orientation = Vec4();
    }
    SteeringOutput& operator+=(const SteeringOutput& rhs) {
        accel += rhs.accel;
        vel += rhs.vel;
        orientation += rhs.orientation;
        return *this;
    }
    SteeringOutput operator*(const float& rhs) const {
        SteeringOutput out;
        out.accel = accel * rhs;
        out.vel = vel * rhs;
        out.orientation = orientation * rhs;
        return out;
    }
};
