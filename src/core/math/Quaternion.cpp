/*
 * Implements rotation quaternions: conversion to and from the GPU layout, the Hamilton product,
 * inverse, normalisation, rotation matrices, integration of angular velocity, and construction
 * from an axis and angle or from a direction. The direction constructors build a basis with d as
 * its third column and read the rotation back through Matrix4::toQuaternion, so they take on that
 * function's sign convention. flushTiny is shared by clamp and update.
 */
#include "core/math/Quaternion.h"

#include <cfloat>
#include <cmath>

namespace {
// A value with a magnitude below EPSILON taken as exactly 0.
float flushTiny(float value) {
    return (value > -EPSILON && value < EPSILON) ? 0.0f : value;
}

// The rotation taking +z to the normalised direction d, with the given up
// vector. The other two basis vectors are deliberately left unnormalised.
Quaternion fromDirectionAndUp(const Vec4& d, const Vec4& up) {
    // For d = (0, 0, 1) and up = (0, 1, 0), right is (1, 0, 0) and upPrime is (0, 1, 0), so the
    // basis is the identity.
    const Vec4 right = up.cross(d);
    const Vec4 upPrime = d.cross(right);
    Matrix4 basis;
    basis.basis(right, upPrime, d);
    return basis.toQuaternion();
}
}

Quaternion::Quaternion(const GpuQuaternion& gpuQuat) : r(gpuQuat.w), i(gpuQuat.x), j(gpuQuat.y), k(gpuQuat.z) {}

Quaternion::Quaternion(Vec4 target) {
    target.normalize();
    *this = fromDirectionAndUp(target, Vec4(0.0f, 1.0f, 0.0f));
}

GpuQuaternion Quaternion::directXQuaternion() const {
    return GpuQuaternion{i, j, k, r};
}

Quaternion Quaternion::operator*(const Quaternion& rhs) const {
    // Example: (0, 1, 0, 0) * (0, 0, 1, 0) gives (0, 0, 0, 1), that is i * j = k.
    return Quaternion(r * rhs.r - i * rhs.i - j * rhs.j - k * rhs.k, r * rhs.i + i * rhs.r + j * rhs.k - k * rhs.j,
                      r * rhs.j - i * rhs.k + j * rhs.r + k * rhs.i, r * rhs.k + i * rhs.j - j * rhs.i + k * rhs.r);
}

Quaternion& Quaternion::operator*=(const Quaternion& rhs) {
    // Flushing changes this before the product, so its near-zero components are dropped from the
    // stored result as well.
    clamp();
    *this = *this * rhs;
    return *this;
}

Quaternion Quaternion::inverse() const {
    const float normSquared = r * r + i * i + j * j + k * k;
    // Zero (or so close to it that 1 / normSquared would overflow) has no
    // inverse; the identity keeps every later product finite.
    if (normSquared < FLT_MIN)
        return Quaternion();
    // For a unit quaternion the factor is 1, and the result is the conjugate.
    const float factor = 1.0f / normSquared;
    return Quaternion(r * factor, -i * factor, -j * factor, -k * factor);
}

void Quaternion::normalize() {
    const float s = r * r + i * i + j * j + k * k;
    if (s == 0.0f) {
        // The other three components are already zero here, so setting r alone yields the
        // identity.
        r = 1.0f;
        return;
    }
    const float length = std::sqrt(s);
    r /= length;
    i /= length;
    j /= length;
    k /= length;
}

void Quaternion::clamp() {
    r = flushTiny(r);
    i = flushTiny(i);
    j = flushTiny(j);
    k = flushTiny(k);
}

bool Quaternion::operator==(const Quaternion& rhs) const {
    return std::fabs(r - rhs.r) <= EPSILON && std::fabs(i - rhs.i) <= EPSILON && std::fabs(j - rhs.j) <= EPSILON &&
           std::fabs(k - rhs.k) <= EPSILON;
}

Matrix4 Quaternion::generateRotation(const Vec4& pos) const {
    Matrix4 result = generateRotation();
    // The translation goes into column 3, where Matrix4 keeps it.
    result[0][3] = pos.x;
    result[1][3] = pos.y;
    result[2][3] = pos.z;
    return result;
}

void Quaternion::update(const Vec4& angVel, float frameTime) {
    Quaternion spin(0.0f, flushTiny(angVel.x * frameTime), flushTiny(angVel.y * frameTime),
                    flushTiny(angVel.z * frameTime));
    // The spin is the pure quaternion of this frame's angle increments. Adding half of spin * q is
    // one first-order step of dq/dt = 0.5 * omega * q. Example: identity, angVel (0, 0, 2),
    // frameTime 0.5 gives (1, 0, 0, 0.5), normalised to about (0.894, 0, 0, 0.447), a turn of
    // about 53 degrees about z.
    spin *= *this;
    r += spin.r / 2.0f;
    i += spin.i / 2.0f;
    j += spin.j / 2.0f;
    k += spin.k / 2.0f;
    normalize();
}

Quaternion Quaternion::fromAxisAngle(Vec4 axis, float angle) {
    // Zeroing w makes the four-component normalisation a 3-D one.
    axis.w = 0.0f;
    axis.normalize();
    const float half = angle / 2.0f;
    const float sinHalf = std::sin(half);
    return Quaternion(std::cos(half), axis.x * sinHalf, axis.y * sinHalf, axis.z * sinHalf);
}

Quaternion Quaternion::fromDirectionWithAdaptingUpVector(Vec4 vec) {
    Vec4 d = vec;
    d.normalize();
    // sqrt(2) / 2 is cos 45 degrees. The switch keeps up away from a near-vertical d, where up
    // cross d would shrink toward zero.
    const bool nearVertical = std::fabs(d.y) >= std::sqrt(2.0f) / 2.0f;
    const Vec4 up = nearVertical ? Vec4(0.0f, 0.0f, 1.0f) : Vec4(0.0f, 1.0f, 0.0f);
    return fromDirectionAndUp(d, up);
}
