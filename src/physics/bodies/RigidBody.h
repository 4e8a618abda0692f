#pragma once

#include "core/math/Matrix4.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "physics/bodies/PhysicsComponent.h"
#include "reflection/runtime/EnableReflector.h"

// A body that also turns: a torque accumulator, an angular velocity with its
// own damping per second, an inverse inertia tensor in body space and its
// world-space form. The orientation is that of the entity's "transform".
//
// Unlike the point mass, the rigid step integrates first and then moves with
// the new velocity. Every concrete body of the game derives from it.
class RigidBody : public PhysicsComponent {
    ENABLE_REFLECTOR_AND_DC(RigidBody)
public:
    // transformation = the transform's rotation with its position as the
    // translation; unchanged without a transform.
    void calculateTransformation();
    // inertiaWorld = transformation * inverseInertia * transpose(rotation).
    void calculateInertia();
    void calculateMatrices() {
        calculateTransformation();
        calculateInertia();
    }
    // Empties the force and the torque.
    void clearAccumulator() override;
    // force at point: netForce += force, netTorque += (transformation * point
    // - position) x force (point.w decides whether the position is added).
    // Nothing at all without a transform. Like every setter of the body, the
    // members below refuse values that are not finite or out of range with a
    // warning (see PhysicsComponent); a force or torque that would make its
    // sum overflow is refused the same way, and so is a force at a point so
    // far that its torque would.
    void addForce(const Vec4& force, Vec4 point);
    void addForce(const Vec4& force) { PhysicsComponent::addForce(force); }
    void addTorque(const Vec4& torque);
    // The rigid body moves when its transform resolves; without one it does
    // nothing at all (forces stay).
    bool beginFrame(Seconds frameTime) override;
    // One rigid sub-step: the linear part (advanceLinear), the angular
    // velocity takes the torque and is damped, the orientation turns with
    // it, and the matrices follow the new place. A force or torque that
    // would carry the body beyond finite numbers is refused, and a body
    // whose own motion would stops, turning no more (see PhysicsComponent).
    void advance(Seconds step) override;
    // Empties the force and the torque (clearAccumulator).
    void endFrame() override;
    // The linear part of one rigid sub-step of t seconds, which the body's
    // step and the lean's look ahead (LeanClearance) share: the velocity
    // takes the acceleration a over t and is damped by damping^t, then the
    // position moves with the new velocity. Answers the damped velocity
    // change (the body's accLastFrame). The ground is left to the caller.
    static Vec4 advanceLinear(Vec4& position, Vec4& velocity, const Vec4& a, float damping, float t);
    Vec4 getAngularVelocity() const { return angularVelocity; }
    float getAngularDamping() const { return angularDamping; }
    // inverseInertia = diag(1/x, 1/y, 1/z, 1) of the principal moments. A
    // moment that is not positive and finite, with a finite inverse, is
    // refused with a warning (the tensor stays), for the same reason as a
    // mass.
    void setInertiaTensor(const Vec4& scale);
    // A factor per second from 0 to 1, like the linear damping.
    void setAngularDamping(float angDamp);
    // The transform's orientation = q, when the transform resolves; q must be
    // finite and not of zero length (the step normalises it).
    void setDirection(Quaternion q);
    void setAngularVelocity(Vec4 v);

    Matrix4 getTransform() const { return transformation; }
    virtual Matrix4 getInverseInertia() const { return inverseInertia; }
    // R * inverseInertia in the upper 3x3 for the transform's orientation,
    // the rest identity; the identity without a transform.
    virtual Matrix4 getInverseInertiaWorld() const;
    Matrix4 getInertiaWorld() const { return inertiaWorld; }
    Vec4 getNetTorque() const { return netTorque; }

protected:
    RigidBody();
    ~RigidBody() override;

    // The force and the torque (see PhysicsComponent).
    bool refuseAccumulated(Seconds step) override;
    // Whether an angular velocity turns the orientation by an amount that
    // its update can take in a step of t seconds.
    static bool turnsWithinFloats(const Vec4& angular, float t);

    Matrix4 transformation;
    Matrix4 inverseInertia;
    Matrix4 inertiaWorld;
    Vec4 netTorque;
    Vec4 angularVelocity;  // radians per second about the world axes
    float angularDamping;
};
