#pragma once

#include "core/math/Vector.h"

// Implemented by the components that move an entity (its bodies), so that
// the entity's sounds and the listener can follow their velocity without the
// sound code knowing the physics classes above it. The sound code looks for
// it on the component under the key "physics".
class IVelocitySource {
public:
    // World-space velocity in units per second (w unused).
    virtual Vec4 getVelocity() const = 0;

protected:
    ~IVelocitySource() = default;
};
