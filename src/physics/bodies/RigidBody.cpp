/*
 * Carries out the rigid body's frame: addForce and addTorque accumulate, advance integrates the
 * linear and angular motion from the transform's current place and writes it back, and endFrame
 * empties the accumulator. The transform is looked up through transComp on each call, and without
 * it stepping and a force at a point do nothing. After a move calculateTransformation must run
 * before calculateInertia, because the world inertia is built from the cached transformation.
 */
#include "physics/bodies/RigidBody.h"

#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/level/TransformComponent.h"

#include <cmath>

RigidBody::RigidBody()
    : transformation(), inverseInertia(), inertiaWorld(), netTorque(), angularVelocity(), angularDamping(1.0f) {}

RigidBody::~RigidBody() = default;

void RigidBody::calculateTransformation() {
    if (TransformComponent* t = transComp.lookup().get())
        transformation = t->getOrientation().generateRotation(t->getPosition());
}

// Zeroing the translation column on the copy makes its transpose a pure transposed rotation, so no
// position is carried into the bottom row of the product.
void RigidBody::calculateInertia() {
    Matrix4 rotationT = transformation;
    rotationT[0][3] = rotationT[1][3] = rotationT[2][3] = 0.0f;
    inertiaWorld = transformation * inverseInertia * rotationT.transpose();
}

void RigidBody::clearAccumulator() {
    netForce = Vec4();
    netTorque = Vec4();
}

// Both sums are checked before either is stored, so a refused torque also leaves the force as it
// was. Example: body at (1, 0, 0) with no rotation, point (0, 0, 1, 1): w = (1, 0, 1), arm r = (0,
// 0, 1), and a force (0, 1, 0) adds the torque (-1, 0, 0).
void RigidBody::addForce(const Vec4& force, Vec4 point) {
    TransformComponent* t = transComp.lookup().get();
    if (!t || !acceptsVector("addForce (point)", point) || !acceptsSum("addForce", force, netForce + force, "force"))
        return;
    const Vec4 p = t->getPosition();
    const Vec4 w = transformation * point;
    const Vec4 r(w.x - p.x, w.y - p.y, w.z - p.z, 0.0f);
    const Vec4 torque = r.cross(force);
    // Only x, y and z take the torque; netTorque.w keeps its value.
    Vec4 sum = netTorque;
    sum.x += torque.x;
    sum.y += torque.y;
    sum.z += torque.z;
    // A far point turns even a finite force into a torque beyond floats.
    if (!acceptsSum("addForce", force, sum, "torque"))
        return;
    netForce += force;
    netTorque = sum;
}

bool RigidBody::beginFrame(Seconds) {
    return transComp.lookup().get() != nullptr;
}

// The position moves with the velocity after it has taken the acceleration and the damping.
// Example: a = (0, -10, 0), t = 0.1, damping 1: k = 1, the velocity goes from 0 to (0, -1, 0), the
// position drops by 0.1, and the answer is (0, -1, 0).
Vec4 RigidBody::advanceLinear(Vec4& position, Vec4& velocity, const Vec4& a, float damping, float t) {
    const float k = static_cast<float>(std::pow(static_cast<double>(damping), static_cast<double>(t)));
    const Vec4 change = a * t * k;
    velocity += a * t;
    velocity *= k;
    position = position + velocity * t;
    return change;
}

bool RigidBody::refuseAccumulated(Seconds step) {
    // With nothing accumulated there is nothing to refuse, so the caller gets false and no warning
    // is logged.
    if (netForce == Vec4() && netTorque == Vec4())
        return false;
    KV_LOG(Logger_::I_WARNING,
           formatText("%s: the force (%g, %g, %g, %g) and the torque (%g, %g, %g, %g) accumulated this frame refused; "
                      "a step of %g s under them would carry the body beyond finite numbers.",
                      bodyName(), netForce.x, netForce.y, netForce.z, netForce.w, netTorque.x, netTorque.y, netTorque.z,
                      netTorque.w, step));
    clearAccumulator();
    return true;
}

bool RigidBody::turnsWithinFloats(const Vec4& angular, float t) {
    // The orientation's update adds half the turn times the orientation to
    // it and then squares the sum: a turn beyond this overflows a float on
    // the way and leaves the orientation not a number (or silently reset).
    constexpr float largestTurn = 1e18f;
    // A NaN turn fails every comparison here, so it is refused too.
    return std::fabs(angular.x * t) <= largestTurn && std::fabs(angular.y * t) <= largestTurn &&
           std::fabs(angular.z * t) <= largestTurn;
}

void RigidBody::advance(Seconds step) {
    TransformComponent* transform = transComp.lookup().get();
    if (!transform)
        return;
    const float t = static_cast<float>(step);
    const float ka = static_cast<float>(std::pow(static_cast<double>(angularDamping), static_cast<double>(t)));
    const Vec4 start = transform->getPosition();
    const Quaternion turnedFrom = transform->getOrientation();
    Vec4 position, linear, angular, change;
    Quaternion orientation;
    // Each run starts again from the values taken before it (start, turnedFrom, velocity,
    // angularVelocity), so a second run never builds on an earlier attempt.
    const auto integrate = [&] {
        position = start;
        linear = velocity;
        change = advanceLinear(position, linear, acceleration + netForce * inverseMass, damping, t);
        angular = angularVelocity;
        angular += (inertiaWorld * netTorque) * t;
        angular *= ka;
        if (!isFinite(position) || !isFinite(linear) || !isFinite(change) || !isFinite(angular) ||
            !turnsWithinFloats(angular, t))
            return false;
        orientation = turnedFrom;
        orientation.update(angular, t);
        return std::isfinite(orientation.r) && std::isfinite(orientation.i) && std::isfinite(orientation.j) &&
               std::isfinite(orientation.k);
    };
    // When no finite step is found, the body keeps its place and orientation and loses all its
    // linear and angular velocity.
    if (!integrateFinite(step, integrate)) {
        position = start;
        orientation = turnedFrom;
        linear = angular = change = Vec4();
    }
    velocity = linear;
    angularVelocity = angular;
    accLastFrame = change;
    // This is the floor at y = 0: only the position is lifted, and a downward velocity is kept.
    if (position.y < 0.0f)
        position.y = 0.0f;
    orientation.normalize();
    transform->setPosition(position);
    transform->setOrientation(orientation);

    // calculateInertia reads the new transformation, so this order is required.
    calculateTransformation();
    calculateInertia();
}

void RigidBody::endFrame() {
    clearAccumulator();
}

void RigidBody::addTorque(const Vec4& torque) {
    if (acceptsSum("addTorque", torque, netTorque + torque, "torque"))
        netTorque += torque;
}

void RigidBody::setAngularDamping(float angDamp) {
    if (acceptsValue("setAngularDamping", angDamp, 0.0f, 1.0f, "damping is a factor per second from 0 to 1"))
        angularDamping = angDamp;
}

void RigidBody::setAngularVelocity(Vec4 v) {
    if (acceptsVector("setAngularVelocity", v))
        angularVelocity = v;
}

void RigidBody::setInertiaTensor(const Vec4& scale) {
    // This also refuses tiny moments whose inverse overflows: x = 1e-40 is positive and finite,
    // but 1 / x is beyond a float, so the tensor is left as it was.
    const auto moment = [](float m) { return m > 0.0f && std::isfinite(m) && std::isfinite(1.0f / m); };
    KV_CHECK_LOG(moment(scale.x) && moment(scale.y) && moment(scale.z), Logger_::I_WARNING, ,
                 "%s: setInertiaTensor(%g, %g, %g) refused; every moment of inertia must be positive and finite, "
                 "with a finite inverse.",
                 bodyName(), scale.x, scale.y, scale.z);
    inverseInertia = Matrix4().scale(1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z);
}

void RigidBody::setDirection(Quaternion q) {
    const float length = q.r * q.r + q.i * q.i + q.j * q.j + q.k * q.k;
    KV_CHECK_LOG(std::isfinite(length) && length > 0.0f, Logger_::I_WARNING, ,
                 "%s: setDirection(%g, %g, %g, %g) refused; an orientation must be finite and not of zero length.",
                 bodyName(), q.r, q.i, q.j, q.k);
    if (TransformComponent* t = getSiblingAs<TransformComponent>("transform"_s).lookupNoCheck().get())
        t->setOrientation(q);
}

// Reads the transform's orientation at the time of the call rather than the cached matrices, so
// the answer does not depend on a step having run.
Matrix4 RigidBody::getInverseInertiaWorld() const {
    const TransformComponent* t = transComp.lookup().get();
    if (!t)
        return Matrix4();
    const Matrix4 product = t->getOrientation().generateRotation() * inverseInertia;
    Matrix4 result;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            result[r][c] = product[r][c];
    return result;
}
