#pragma once

#include "core/math/Vector.h"

// The result of a segment test against one shape, or of a segment query
// through the grid: whether the segment hit, where, the surface normal there
// and the fraction t along the segment.
struct RayCollision {
    bool collided = false;
    Vec4 point;
    Vec4 normal;
    float t = 0.0f;
};
