/*
 * Computes the plane's normal and offset from three points, and solves for where a line crosses
 * it.
 */
#include "physics/shapes/Plane.h"

Plane::Plane(const Vec4& p1, const Vec4& p2, const Vec4& p3) : points{p1, p2, p3} {
    normal = (p2 - p1).cross(p3 - p1);
    d = -normal.dot(p1);
}

float Plane::planeToLineSegment(const Vec4& pos, const Vec4& direction) const {
    const float along = normal.dot(direction);
    if (along == 0.0f)
        return -1.0f;
    // Solves normal . (pos + t * direction) + d = 0 for t.
    return -(d + normal.dot(pos)) / along;
}
