#pragma once

// Closeness of vectors and quaternions, component by component (the
// difference taken in double, as EXPECT_NEAR does), for assertions:
// EXPECT_TRUE(Vec4Near(actual, expected, tolerance)). A failure
// names both values and the first component that is off; a NaN is never
// near anything.

#include "core/math/Quaternion.h"
#include "core/math/Vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// `components` compares only the first ones (3: x, y and z).
inline ::testing::AssertionResult Vec4Near(const Vec4& actual, const Vec4& expected, double tolerance,
                                           int components = 4) {
    for (int n = 0; n < components; ++n) {
        if (!(std::fabs(double(actual.v[n]) - double(expected.v[n])) <= tolerance))
            return ::testing::AssertionFailure()
                   << actual << " differs from " << expected << " in component " << n << " by more than " << tolerance;
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult QuatNear(const Quaternion& actual, const Quaternion& expected, double tolerance) {
    const float a[4] = {actual.r, actual.i, actual.j, actual.k};
    const float e[4] = {expected.r, expected.i, expected.j, expected.k};
    for (int n = 0; n < 4; ++n) {
        if (!(std::fabs(double(a[n]) - double(e[n])) <= tolerance))
            return ::testing::AssertionFailure()
                   << "(" << a[0] << ", " << a[1] << ", " << a[2] << ", " << a[3] << ") differs from (" << e[0] << ", "
                   << e[1] << ", " << e[2] << ", " << e[3] << ") in component " << n << " by more than " << tolerance;
    }
    return ::testing::AssertionSuccess();
}

// The angle (radians) of the turn from one orientation to the other, however
// far apart their components are (q and -q are the same orientation).
inline float turnBetween(const Quaternion& a, const Quaternion& b) {
    const float dot = std::fabs(a.r * b.r + a.i * b.i + a.j * b.j + a.k * b.k);
    return 2.0f * std::acos(std::min(dot, 1.0f));
}
