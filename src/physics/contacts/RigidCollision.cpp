/*
 * Resolves one solid contact in a fixed order: it drops a contact whose normal or depth is not
 * finite, builds a contact frame with the normal as its x axis, derives one impulse along that
 * normal, pushes the bodies apart by inverse-mass shares, then changes their velocities. Each step
 * looks up both sides again through side, so a volume, body or transform that is gone is skipped.
 */
#include "physics/contacts/RigidCollision.h"

#include "core/base/Check.h"
#include "core/level/TransformComponent.h"
#include "physics/bodies/PhysicsComponent.h"
#include "physics/shapes/BoundingVolume.h"

#include <cmath>

namespace {

// Every position or velocity written back below is checked with this first, so a NaN or infinity
// never reaches a transform or body.
bool finite(const Vec4& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

String volumeName(const Handle<BoundingVolume>& volume) {
    const BoundingVolume* v = volume.lookup().get();
    const Object* owner = v ? v->getParent().lookup().get() : nullptr;
    return owner ? owner->getName() : "(gone)"_s;
}

}  // namespace

// A volume that no longer resolves gives an unfilled Side; callers check body and transform before
// using them.
RigidCollision::Side RigidCollision::side(int i) const {
    Side s;
    BoundingVolume* volume = volumes[i].lookup().get();
    if (!volume)
        return s;
    s.volumeResolves = true;
    s.isPlayer = volume->getVolumeType() == BV_PLAYER;
    // The volume keeps both once found (the resolution asks for each side
    // a dozen times).
    s.body = volume->body();
    s.transform = volume->transform();
    return s;
}

void RigidCollision::resolve() {
    KV_CHECK_LOG(finite(contactNormal) && std::isfinite(penetration), Logger_::I_WARNING, ,
                 "Contact between %s and %s dropped: its normal (%g, %g, %g) or depth %g is not finite.",
                 volumeName(volumes[0]), volumeName(volumes[1]), contactNormal.x, contactNormal.y, contactNormal.z,
                 penetration);
    generateContactMatrices();
    calculateRelPositions();
    setContactVelocity();
    calculateImpulse();
    resolvePenetration();
    resolveVelocities();
}

void RigidCollision::generateContactMatrices() {
    contactNormal.normalize();
    const Vec4& n = contactNormal;
    Vec4 h(0.0f, 1.0f, 0.0f, 0.0f);
    // A normal along y would make n × (0,1,0) zero, so x is taken instead: n = (0,1,0) gives t =
    // (0,0,-1).
    if (n.y == 1.0f || n.y == -1.0f)
        h = Vec4(1.0f, 0.0f, 0.0f, 0.0f);
    Vec4 t = n.cross(h);
    if (t.magnitudeSquared() != 0.0f) {
        // Crossing back gives a helper perpendicular to both, so the three axes are mutually
        // perpendicular.
        h = t.cross(n);
        contactNormal.normalize();
        h.normalize();
        t.normalize();
    }
    contactToWorld.basis(contactNormal, h, t);
    // The basis is orthonormal, so its transpose is its inverse.
    worldToContact = contactToWorld.transpose();
}

void RigidCollision::calculateRelPositions() {
    for (int i = 0; i < 2; ++i) {
        const Side s = side(i);
        if (s.transform)
            relPosition[i] = contactPos - s.transform->getPosition();
    }
}

void RigidCollision::setContactVelocity() {
    const Side s0 = side(0);
    const Side s1 = side(1);
    const Vec4 v0 = s0.body ? s0.body->getVelocity() : Vec4();
    const Vec4 v1 = s1.body ? s1.body->getVelocity() : Vec4();
    // Side 0's velocity relative to side 1 in the contact frame; its x is the speed along the
    // normal.
    contactVelocity = worldToContact * v0 - worldToContact * v1;
}

void RigidCollision::calculateImpulse() {
    float inverseMassSum = 0.0f;
    float lastFrameAlongNormal = 0.0f;
    for (int i = 0; i < 2; ++i) {
        const Side s = side(i);
        if (!s.body || !s.transform)
            continue;
        inverseMassSum += s.body->getInverseMass();
        const float along = s.body->getAccLastFrame().dot(contactNormal);
        lastFrameAlongNormal += i == 0 ? along : -along;
    }
    // Slow contacts (speed under 0.1) get no bounce, so resting bodies do not jitter.
    if (contactVelocity.magnitudeSquared() < 0.01f)
        restitution = 0.0f;
    const float c = contactVelocity.x;
    // The bounce leaves out speed gained from last frame's acceleration along the normal: c = -2,
    // restitution 0.5, none gained gives 2 + 1 = 3.
    const float desired = -c - restitution * (c - lastFrameAlongNormal);
    // Both sides immovable or missing: no impulse, and no division by zero.
    if (inverseMassSum == 0.0f)
        impulse = Vec4();
    else
        impulse = contactToWorld * Vec4(desired / inverseMassSum, 0.0f, 0.0f, 0.0f);
}

void RigidCollision::resolvePenetration() {
    const Side s[2] = {side(0), side(1)};
    const float m0 = s[0].body ? s[0].body->getInverseMass() : 0.0f;
    const float m1 = s[1].body ? s[1].body->getInverseMass() : 0.0f;
    const float total = m0 + m1;
    if (total == 0.0f)
        return;
    // Each side moves by its share of the inverse mass: depth 0.3 with 1 and 2 moves side 0 by 0.1
    // along the normal and side 1 by 0.2 against it.
    linearMovement[0] = penetration * m0 / total;
    linearMovement[1] = -penetration * m1 / total;
    for (int i = 0; i < 2; ++i) {
        if (!s[i].transform)
            continue;
        const Vec4 moved = s[i].transform->getPosition() + contactNormal * linearMovement[i];
        if (finite(moved))
            s[i].transform->setPosition(moved);
    }
}

void RigidCollision::resolveVelocities() {
    // Already separating or at rest along the normal: the velocities stay as they are.
    if (separatingVelocity() >= 0.0f)
        return;
    for (int i = 0; i < 2; ++i) {
        const Side s = side(i);
        if (!s.volumeResolves)
            continue;
        if (!s.body)
            return;
        if (s.isPlayer) {
            // The player slides along the surface: it keeps the tangential
            // part of its velocity and loses the normal part either way.
            Vec4 local = worldToContact * s.body->getVelocity();
            // Dropping x removes the normal part of the velocity.
            local.x = 0.0f;
            const Vec4 sliding = contactToWorld * local;
            if (finite(sliding))
                s.body->setVelocity(sliding);
        } else {
            const Vec4 pushed = s.body->getVelocity() + impulse * s.body->getInverseMass();
            if (finite(pushed))
                s.body->setVelocity(pushed);
        }
        // Side 1 receives the impulse opposite to side 0's.
        impulse.negate();
    }
}

float RigidCollision::separatingVelocity() const {
    const Side s0 = side(0);
    const Side s1 = side(1);
    const Vec4 v0 = s0.body ? s0.body->getVelocity() : Vec4();
    const Vec4 v1 = s1.body ? s1.body->getVelocity() : Vec4();
    // Positive when the sides move apart along the normal.
    return (v0 - v1).dot(contactNormal);
}
