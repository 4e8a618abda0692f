#include "physics/bodies/RigidBody.h"

#include "core/base/Logger.h"
#include "core/level/TransformComponent.h"

#include <boost/format.hpp>

#include <cmath>

RigidBody::RigidBody()
    : transformation(), inverseInertia(), inertiaWorld(), netTorque(), angularVelocity(), angularDamping(1.0f) {}

RigidBody::~RigidBody() = default;

void RigidBody::calculateTransformation() {
    if (TransformComponent* t = transComp.lookup().get())
        transformation = t->getOrientation().generateRotation(t->getPosition());
}

void RigidBody::calculateInertia() {
    Matrix4 rotationT = transformation;
    rotationT[0][3] = rotationT[1][3] = rotationT[2][3] = 0.0f;
    inertiaWorld = transformation * inverseInertia * rotationT.transpose();
}

void RigidBody::clearAccumulator() {
    netForce = Vec4();
    netTorque = Vec4();
}

void RigidBody::addForce(const Vec4& force, Vec4 point) {
    TransformComponent* t = transComp.lookup().get();
    if (!t)
        return;
    netForce += force;
    const Vec4 p = t->getPosition();
    const Vec4 w = transformation * point;
    const Vec4 r(w.x - p.x, w.y - p.y, w.z - p.z, 0.0f);
    const Vec4 torque = r.cross(force);
    netTorque.x += torque.x;
    netTorque.y += torque.y;
    netTorque.z += torque.z;
}

void RigidBody::doFrame(Seconds frameTime) {
    TransformComponent* transform = transComp.lookup().get();
    if (!transform)
        return;
    const float t = static_cast<float>(frameTime);
    const Vec4 a = acceleration + netForce * inverseMass;
    const float k = static_cast<float>(std::pow(static_cast<double>(damping), static_cast<double>(t)));
    const float ka = static_cast<float>(std::pow(static_cast<double>(angularDamping), static_cast<double>(t)));
    accLastFrame = a * t * k;
    const Vec4 alpha = inertiaWorld * netTorque;
    velocity += a * t;
    angularVelocity += alpha * t;
    velocity *= k;
    angularVelocity *= ka;

    Vec4 position = transform->getPosition() + velocity * t;
    Quaternion orientation = transform->getOrientation();
    orientation.update(angularVelocity, t);
    if (position.y < 0.0f)
        position.y = 0.0f;
    orientation.normalize();
    transform->setPosition(position);
    transform->setOrientation(orientation);

    calculateTransformation();
    calculateInertia();
    clearAccumulator();
}

void RigidBody::setInertiaTensor(const Vec4& scale) {
    if (!(scale.x > 0.0f && scale.y > 0.0f && scale.z > 0.0f)) {
        KV_LOG(Logger_::I_WARNING,
               boost::format("%s: inertia tensor (%g, %g, %g) refused; every moment must be positive.") %
                   getName().toCString() % scale.x % scale.y % scale.z);
        return;
    }
    inverseInertia = Matrix4().scale(1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z);
}

void RigidBody::setDirection(Quaternion q) {
    if (TransformComponent* t = getSiblingAs<TransformComponent>("transform"_s).lookupNoCheck().get())
        t->setOrientation(q);
}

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
