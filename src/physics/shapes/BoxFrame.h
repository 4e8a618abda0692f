#pragma once

#include "core/level/TransformComponent.h"
#include "core/math/Matrix4.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"

namespace shapes {

// A volume's frame: rotation R (columns are the local axes in world space)
// and its position. Scale is never applied to shapes, so the frame is rigid
// and its inverse is R^T about the position.
struct BoxFrame {
    Matrix4 R;
    Vec4 p;

    explicit BoxFrame(const TransformComponent& t) : BoxFrame(t.getPosition(), t.getOrientation()) {}
    BoxFrame(const Vec4& position, const Quaternion& orientation) : R(orientation.generateRotation()), p(position) {}

    Vec4 axis(int k) const { return Vec4(R[0][k], R[1][k], R[2][k], 0.0f); }
    // F * v: rotated, plus the position scaled by v.w.
    Vec4 toWorld(const Vec4& v) const {
        return Vec4(R[0][0] * v.x + R[0][1] * v.y + R[0][2] * v.z + p.x * v.w,
                    R[1][0] * v.x + R[1][1] * v.y + R[1][2] * v.z + p.y * v.w,
                    R[2][0] * v.x + R[2][1] * v.y + R[2][2] * v.z + p.z * v.w, v.w);
    }
    // F^-1 * v.
    Vec4 toLocal(const Vec4& v) const {
        const float dx = v.x - p.x * v.w, dy = v.y - p.y * v.w, dz = v.z - p.z * v.w;
        return Vec4(R[0][0] * dx + R[1][0] * dy + R[2][0] * dz, R[0][1] * dx + R[1][1] * dy + R[2][1] * dz,
                    R[0][2] * dx + R[1][2] * dy + R[2][2] * dz, v.w);
    }
};

inline float clampf(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// The bullet's segment: length hitBox.z along its local z axis, centred on
// its position. Every segment test uses this one placement.
inline void bulletSegment(const Vec4& position, const Quaternion& orientation, const Vec4& hitBox, Vec4& p0, Vec4& p1) {
    const Vec4 half = orientation.generateRotation() * Vec4(0.0f, 0.0f, hitBox.z * 0.5f, 0.0f);
    p0 = position - half;
    p1 = position + half;
}
inline void bulletSegment(const TransformComponent& t, const Vec4& hitBox, Vec4& p0, Vec4& p1) {
    bulletSegment(t.getPosition(), t.getOrientation(), hitBox, p0, p1);
}

}  // namespace shapes
