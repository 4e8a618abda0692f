#pragma once

#include "core/math/Quaternion.h"
#include "core/math/Vector.h"

// The offsets of a component that keeps its entity at a place relative to
// the parent (under the key "parentFollower"): the map-relative follower and
// the transform offset both implement it, so the doors, lights and steering
// that move an entity's offset work with whichever the entity carries.
class IFollowerOffset {
public:
    virtual Vec4 getPositionOffset() const = 0;
    virtual void setPositionOffset(Vec4 offset) = 0;
    virtual Quaternion getOrientationOffset() const = 0;
    virtual void setOrientationOffset(Quaternion offset) = 0;

protected:
    ~IFollowerOffset() = default;
};
