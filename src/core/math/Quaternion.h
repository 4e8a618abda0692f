#pragma once

#include "core/math/Matrix4.h"
#include "core/math/Vector.h"

// A quaternion in the GPU-side layout: the vector part first, the scalar last,
// (x, y, z, w) = (i, j, k, r).
struct GpuQuaternion {
    float x, y, z, w;
};

// A rotation, stored scalar first as (r, i, j, k). The identity is (1, 0, 0, 0).
class Quaternion {
public:
    float r, i, j, k;

    Quaternion(float r_ = 1.0f, float i_ = 0.0f, float j_ = 0.0f, float k_ = 0.0f) : r(r_), i(i_), j(j_), k(k_) {}
    // From (x, y, z, w): r = w, i = x, j = y, k = z.
    explicit Quaternion(const GpuQuaternion& gpuQuat);
    // The rotation that takes +z to the direction of target, built with the
    // fixed up vector (0, 1, 0).
    explicit Quaternion(Vec4 target);

    // (x, y, z, w) = (i, j, k, r).
    GpuQuaternion directXQuaternion() const;

    // The Hamilton product this * rhs.
    Quaternion operator*(const Quaternion& rhs) const;
    // Components of this with a magnitude below EPSILON are taken as 0 first.
    Quaternion& operator*=(const Quaternion& rhs);

    // The conjugate over the squared norm. The zero quaternion has no inverse;
    // it yields the identity.
    Quaternion inverse() const;
    // To unit length; the zero quaternion becomes the identity.
    void normalize();
    // Components strictly inside (-EPSILON, EPSILON) become 0.
    void clamp();

    // Equal when every component differs by at most EPSILON.
    bool operator==(const Quaternion& rhs) const;
    bool operator!=(const Quaternion& rhs) const { return !(*this == rhs); }

    // The rotation matrix of this (assumed unit) quaternion. Defined here:
    // every box test and segment placement builds one.
    Matrix4 generateRotation() const {
        return Matrix4(1.0f - 2.0f * (j * j + k * k), 2.0f * (i * j - r * k), 2.0f * (i * k + r * j),
                       2.0f * (i * j + r * k), 1.0f - 2.0f * (i * i + k * k), 2.0f * (j * k - r * i),
                       2.0f * (i * k - r * j), 2.0f * (j * k + r * i), 1.0f - 2.0f * (i * i + j * j));
    }
    // The same with pos's x, y, z as the translation.
    Matrix4 generateRotation(const Vec4& pos) const;

    // Integrates the angular velocity angVel (radians per second about each
    // axis) over frameTime seconds, then normalises.
    void update(const Vec4& angVel, float frameTime);

    // Rotation by angle radians about axis (its w ignored).
    static Quaternion fromAxisAngle(Vec4 axis, float angle);
    // Like Quaternion(Vec4), but the up vector becomes (0, 0, 1) when the
    // direction is within 45 degrees of vertical.
    static Quaternion fromDirectionWithAdaptingUpVector(Vec4 vec);
};
