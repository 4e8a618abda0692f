/*
 * Drives a sliding door. openDoor and closeDoor add pushVelocity to the velocity or take it away.
 * advance damps that velocity the way the rigid step does, then slides the door along it, cut to
 * the room left between offset 0 and the hit box's x size. The open flag chooses which end the cut
 * aims at, and a parent follower's offset moves by the same shift.
 */
#include "physics/bodies/SlidingDoorPhysics.h"

#include "core/level/AbstractComponent.h"
#include "core/level/IFollowerOffset.h"
#include "core/level/TransformComponent.h"
#include "physics/shapes/BoundingVolume.h"

#include <cmath>
#include <limits>

SlidingDoorPhysics::SlidingDoorPhysics()
    : open(false), direction(Right), openVelocity(), locked(false), currentOffset(0.0f) {}

SlidingDoorPhysics::~SlidingDoorPhysics() = default;

void SlidingDoorPhysics::onLoadComplete() {
    setTransformComponent();
}

// A door that follows a parent keeps openVelocity in its own frame, because its shift goes into
// the follower's offset. Right (1) keeps the vector as it is, and Left (0) makes it zero.
Vec4 SlidingDoorPhysics::pushVelocity() const {
    Vec4 v = openVelocity;
    if (!getSibling("parentFollower"_s).lookup())
        if (TransformComponent* tc = transComp.lookup().get())
            v = tc->getOrientation().generateRotation() * v;
    return v * static_cast<float>(direction);
}

// Calls add up: two opens before a step push the door with twice the velocity.
void SlidingDoorPhysics::openDoor(Handle<AbstractComponent>, bool bottom) {
    if (locked)
        return;
    const Vec4 v = pushVelocity();
    if (bottom)
        velocity -= v;
    else
        velocity += v;
    open = true;
}

void SlidingDoorPhysics::closeDoor(Handle<AbstractComponent>, bool bottom) {
    if (locked)
        return;
    const Vec4 v = pushVelocity();
    if (bottom)
        velocity += v;
    else
        velocity -= v;
    open = false;
}

void SlidingDoorPhysics::interactWithPlayer(Handle<AbstractComponent> player, bool bottom) {
    if (open)
        closeDoor(player, bottom);
    else
        openDoor(player, bottom);
}

bool SlidingDoorPhysics::beginFrame(Seconds) {
    return transComp.lookup().get() && getSiblingAs<BoundingVolume>("boundingVolume"_s).lookup().get();
}

void SlidingDoorPhysics::advance(Seconds step) {
    TransformComponent* tc = transComp.lookup().get();
    BoundingVolume* volume = getSiblingAs<BoundingVolume>("boundingVolume"_s).lookup().get();
    if (!tc || !volume)
        return;
    const float t = static_cast<float>(step);
    const float width = volume->getHitBox().x;

    const float k = static_cast<float>(std::pow(static_cast<double>(damping), step));
    const float ka = static_cast<float>(std::pow(static_cast<double>(angularDamping), step));
    Vec4 linear, angular, change;
    // Unlike RigidBody's step, the position is not moved here; the magnitude test covers the
    // travel that is computed from this velocity below.
    const auto integrate = [&] {
        const Vec4 a = acceleration + netForce * inverseMass;
        change = a * t * k;
        linear = velocity;
        linear += a * t;
        angular = angularVelocity;
        angular += (inertiaWorld * netTorque) * t;
        linear *= k;
        angular *= ka;
        return isFinite(change) && isFinite(linear) && std::isfinite(linear.magnitude() * t) && isFinite(angular) &&
               turnsWithinFloats(angular, t);
    };
    // A force or torque that would carry the door beyond finite numbers is
    // refused; a door whose own motion would stops (see RigidBody).
    if (!integrateFinite(step, integrate)) {
        // A refused step leaves the door still for this sub-step.
        linear = angular = change = Vec4();
    }
    accLastFrame = change;
    velocity = linear;
    angularVelocity = angular;

    // The slide length ignores which way the velocity points, and open decides the end. Example:
    // width 2, offset 1.8, speed 3, t = 0.1: the travel of 0.3 is cut to 0.2, the offset reaches
    // 2, and the velocity is zeroed.
    float travel = velocity.magnitude() * t;
    if (open) {
        if (currentOffset + travel > width)
            travel = width - currentOffset;
    } else if (currentOffset - travel < 0.0f) {
        travel = currentOffset;
    }
    Vec4 shift = velocity;
    shift.normalize();
    shift *= travel;
    Vec4 position = tc->getPosition() + shift;
    if (open)
        currentOffset += travel;
    else
        currentOffset -= travel;
    if (currentOffset == 0.0f || currentOffset == width)
        velocity = Vec4();

    Quaternion q = tc->getOrientation();
    q.update(angularVelocity, t);
    if (position.y < 0.0f)
        position.y = 0.0f;
    q.normalize();
    tc->setPosition(position);
    tc->setOrientation(q);
    calculateTransformation();
    calculateInertia();

    // The follower's offset moves by the same shift, so the door's place relative to the parent
    // follows the slide. A sibling under that key that is not a follower is passed over.
    if (IFollowerOffset* follower = dynamic_cast<IFollowerOffset*>(getSibling("parentFollower"_s).lookup().get()))
        follower->setPositionOffset(follower->getPositionOffset() + shift);
}

void SlidingDoorPhysics::setOpenVelocity(Vec4 v) {
    if (acceptsVector("setOpenVelocity", v))
        openVelocity = v;
}

// Any finite value is kept, even one outside the range from 0 to the hit box width.
void SlidingDoorPhysics::setCurrentOffset(float v) {
    if (acceptsValue("setCurrentOffset", v, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                     "the value must be finite"))
        currentOffset = v;
}
