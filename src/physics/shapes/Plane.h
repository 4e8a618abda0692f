#pragma once

#include "core/math/Vector.h"

// A plane through three points: normal . x + d = 0 on the plane. The normal
// is (p2 - p1) x (p3 - p1), not normalised.
struct Plane {
    Vec4 normal;
    Vec4 points[3];
    float d = 0.0f;

    Plane() = default;
    Plane(const Vec4& p1, const Vec4& p2, const Vec4& p3);

    // The t at which pos + t * direction meets the plane; -1 when the
    // direction runs exactly parallel to it.
    float planeToLineSegment(const Vec4& pos, const Vec4& direction) const;
};
