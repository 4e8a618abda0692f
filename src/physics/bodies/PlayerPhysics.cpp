#include "physics/bodies/PlayerPhysics.h"

PlayerPhysics::PlayerPhysics() = default;

PlayerPhysics::~PlayerPhysics() = default;

namespace {
Matrix4 noTurning() {
    Matrix4 m;
    m.zero();
    m[3][3] = 1.0f;
    return m;
}
}  // namespace

Matrix4 PlayerPhysics::getInverseInertia() const {
    return noTurning();
}

Matrix4 PlayerPhysics::getInverseInertiaWorld() const {
    return noTurning();
}
