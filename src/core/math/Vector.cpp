/*
 * Implements the Vec4 operations kept out of the header: the row-vector matrix product, component
 * clean-up, rotation about an axis, stream output, and orthonormalising a basis.
 */
#include "core/math/Vector.h"

#include "core/base/FormatText.h"
#include "core/math/Matrix4.h"
#include "core/math/Quaternion.h"

#include <cmath>
#include <ostream>

Vec4 Vec4::operator*(const Matrix4& rhs) const {
    Vec4 result;
    for (int c = 0; c < 4; ++c) {
        float sum = 0.0f;
        for (int r = 0; r < 4; ++r)
            sum += v[r] * rhs[r][c];
        result.v[c] = sum;
    }
    return result;
}

void Vec4::clamp() {
    for (float& c : v) {
        if (c > -EPSILON && c < EPSILON)
            c = 0.0f;
    }
}

void Vec4::absoluteValue() {
    for (float& c : v)
        c = std::fabs(c);
}

// The quaternion is built by the same half-angle formula as Quaternion::fromAxisAngle, except that
// axis.w is not zeroed first.
void Vec4::rotate(Vec4 axis, float angle) {
    axis.normalize();
    const float half = angle / 2.0f;
    const float sinHalf = std::sin(half);
    const Quaternion rotation(std::cos(half), axis.x * sinHalf, axis.y * sinHalf, axis.z * sinHalf);
    *this = rotation.generateRotation() * *this;
}

std::ostream& operator<<(std::ostream& os, const Vec4& vec) {
    return os << formatText("Vec4(%g, %g, %g, %g)", vec.x, vec.y, vec.z, vec.w).view();
}

void makeOrthonormal(Vec4& x, Vec4& y, Vec4& z) {
    // z comes first, and y is rebuilt from z and x so it ends up perpendicular to x. Example: x =
    // (1, 0, 0), y = (1, 1, 0) gives z = (0, 0, 1) and y = (0, 1, 0).
    z = x.cross(y);
    if (z.magnitudeSquared() == 0.0f)
        return;
    y = z.cross(x);
    x.normalize();
    y.normalize();
    z.normalize();
}
