/*
 * Turns calls to steering behaviours into motion of the entity's body and transform. Each
 * behaviour finds the sibling transform and body through the cached transform() and body(),
 * computes one SteeringOutput, scales it by the caller's weight and adds it to finalOutput.
 * doFrame then passes the sum to applySteering, which caps it with clipAcceleration and
 * clipVelocity, writes velocity, acceleration and facing, and clears the sum, so behaviours count
 * only when called before that frame's doFrame. Arrive and the alignment behaviours set the
 * orientation directly instead, and hasArrived() reads the flag updateArrive leaves.
 */
#include "ai/steering/SteeringComponent.h"

#include "core/debug/IDebugDrawCollector.h"
#include "core/level/Entity.h"
#include "core/level/IFollowerOffset.h"
#include "core/level/TransformComponent.h"
#include "core/math/Matrix4.h"
#include "core/math/Quaternion.h"
#include "core/math/Random.h"
#include "core/system/GlobalConfigSystem.h"
#include "core/system/SystemSystem.h"
#include "physics/bodies/PhysicsComponent.h"
#include "reflection/runtime/Variant.h"

#include <cmath>

namespace {

// Exact comparison, so only a vector with all four parts exactly zero counts; callers use it to
// tell an unset direction or target.
bool isZero(const Vec4& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f && v.w == 0.0f;
}

Vec4 normalized(Vec4 v) {
    v.normalize();
    return v;
}

// The forward direction of an orientation: its rotation applied to +z.
Vec4 forwardOf(const Quaternion& q) {
    return q.generateRotation().getColumn(2);
}

// Angle in the horizontal plane, measured from +x towards +z; y is ignored, so vectors that differ
// only in height share a heading.
float heading(const Vec4& u) {
    return std::atan2(u.z, u.x);
}

}  // namespace

SteeringComponent::SteeringComponent()
    : maxSpeed(0.0f),
      maxAccel(0.0f),
      seekWeight(0.0f),
      pursueWeight(0.0f),
      sepWeight(0.0f),
      arriveWeight(0.0f),
      alignWeight(0.0f),
      wanderWeight(0.0f),
      sepThreshold(0.0f),
      arriveTargetRadius(0.0f),
      arriveSlowRadius(0.0f),
      timeToTarget(0.0f),
      arrived(false),
      wanderOffset(0.0f),
      wanderRadius(0.0f),
      wanderOrientation(0.0f),
      wanderRate(0.0f),
      wanderTime(0.0),
      maxPrediction(0.0f),
      avoidDistance(0.0f),
      lookAhead(0.0f),
      alignMaxRotSpeed(0.0f),
      alignTargetRadius(0.0f),
      alignSlowRadius(0.0f) {}

SteeringComponent::~SteeringComponent() = default;

namespace {

// Whether a sibling found earlier still stands for the entity's component.
bool stillSibling(const Object* found, const Object& self) {
    // A dying sibling, or one now under another parent, is rejected so the cache is refreshed
    // instead of steering a component that no longer belongs to this entity.
    return found && !found->isDying() && found->getParent() == self.getParent();
}

}  // namespace

TransformComponent* SteeringComponent::transform() const {
    // The cached handle is tried first; only when it fails the check is the sibling searched again
    // by key, and that result, possibly empty, is cached for the next call.
    TransformComponent* t = transformFound.lookupNoCheck().get();
    if (stillSibling(t, *this))
        return t;
    static const String key = "transform"_s;
    transformFound = getSiblingAs<TransformComponent>(key);
    return transformFound.lookupNoCheck().get();
}

// Steering reads and writes only the velocity and the acceleration, which
// every body has: any body class serves.
PhysicsComponent* SteeringComponent::body() const {
    PhysicsComponent* b = bodyFound.lookupNoCheck().get();
    if (stillSibling(b, *this))
        return b;
    static const String key = "physics"_s;
    bodyFound = getSiblingAs<PhysicsComponent>(key);
    return bodyFound.lookupNoCheck().get();
}

// Applies everything gathered since the last frame and clears it, so behaviour calls made after
// this one act in the next frame.
void SteeringComponent::doFrame() {
    applySteering(finalOutput);
    finalOutput.reset();
}

void SteeringComponent::updateSeek(Vec4 targetPos, float weight, Vec4 lookAt, bool leave) {
    TransformComponent* t = transform();
    PhysicsComponent* b = body();
    if (!t || !b)
        return;
    const Vec4 p = t->getPosition();
    // Flee is seek with the direction reversed; y is cleared so the entity is never pushed up or
    // down, and the acceleration is full maxAccel whatever the distance.
    Vec4 dir = leave ? p - targetPos : targetPos - p;
    dir.y = 0.0f;
    SteeringOutput out;
    out.accel = normalized(dir) * maxAccel;
    // Without a lookAt the entity faces its current velocity; the facing is weighted and summed
    // like the acceleration, so several behaviours blend their facings.
    out.orientation = isZero(lookAt) ? b->getVelocity() : lookAt - p;
    out.orientation.y = 0.0f;
    finalOutput += out * weight;
}

void SteeringComponent::updateSeparation(float) {}

void SteeringComponent::updateArrive(Vec4 targetPos, float weight) {
    TransformComponent* t = transform();
    PhysicsComponent* b = body();
    if (!t || !b)
        return;
    const Vec4 p = t->getPosition();
    // The entity's height is replaced by zero before measuring, and arrival is decided before any
    // output, so inside arriveTargetRadius nothing is added and the flag stays set until a later
    // call finds the target farther away.
    const Vec4 d = targetPos - Vec4(p.x, 0.0f, p.z, 1.0f);
    const float dist = d.magnitude();
    if (dist < arriveTargetRadius) {
        arrived = true;
        return;
    }
    arrived = false;
    // Untuned radii and times must not divide by zero: without a slowing
    // radius the entity arrives at full speed, and without a time to reach
    // the speed it asks for no acceleration at all.
    const float targetSpeed =
        (dist > arriveSlowRadius || !(arriveSlowRadius > 0.0f)) ? maxSpeed : maxSpeed * dist / arriveSlowRadius;
    const Vec4 v = b->getVelocity();
    SteeringOutput out;
    // Example: maxSpeed 4, arriveSlowRadius 2 and dist 1 give targetSpeed 4*1/2 = 2; with
    // timeToTarget 0.5 the acceleration is (direction*2 - velocity)*2.
    if (timeToTarget > 0.0f)
        out.accel = (normalized(d) * targetSpeed - v) * (1.0f / timeToTarget);
    // The entity faces where it moves; standing still it keeps its facing.
    const Vec4 facing(v.x, 0.0f, v.z, 0.0f);
    if (!isZero(facing))
        t->setOrientation(Quaternion::fromDirectionWithAdaptingUpVector(facing));
    // finalVel is the body's velocity as read, before this frame's steering is applied.
    finalVel = v;
    finalOutput += out * weight;
}

void SteeringComponent::updatePursue(Vec4 targetPos, Vec4 targetVel, float weight) {
    TransformComponent* t = transform();
    if (!t)
        return;
    linear = targetPos - t->getPosition();
    const float distance = linear.magnitude();
    PhysicsComponent* b = body();
    // Without a body the speed is zero, which makes the prediction maxPrediction.
    finalVel = b ? b->getVelocity() : Vec4();
    const float speed = finalVel.magnitude();
    // With no longest prediction there is nothing to predict (and nothing to
    // divide by).
    float prediction = 0.0f;
    // The prediction is the time to cover the distance at the current speed, capped at
    // maxPrediction. Example: distance 10, maxPrediction 2; speed 3 gives 10/2 = 5 >= 3, so 2;
    // speed 8 gives 10/8 = 1.25. A standing entity always takes the first branch, so speed is
    // never a zero divisor.
    if (maxPrediction > 0.0f)
        prediction = (distance / maxPrediction >= speed) ? maxPrediction : distance / speed;
    const Vec4 predicted = targetPos + targetVel * prediction;
    // Facing the midpoint between the target and its predicted point turns the entity partway
    // ahead of the target rather than straight at it.
    updateSeek(predicted, weight, (targetPos + predicted) * 0.5f, false);
}

void SteeringComponent::updateWander(Seconds frameTime, float weight) {
    TransformComponent* t = transform();
    if (!t)
        return;
    wanderTime += frameTime;
    // A new point is picked only after more than half a second has gathered; between picks the
    // entity keeps seeking the same world point.
    if (wanderTime > 0.5) {
        const Vec4 centre = forwardOf(t->getOrientation()) * wanderOffset;
        // a and b are two draws scaled the same way, so a - b is symmetric around zero and
        // wanderRate sets how far the angle strays; wanderOrientation is replaced each pick, not
        // accumulated.
        const float a = static_cast<float>(rand15()) * 3.0518509e-05f;
        const float b = static_cast<float>(rand15()) * 3.0518509e-05f;
        wanderOrientation = wanderRate * (a - b);
        // The circle's centre lies wanderOffset ahead along the current forward direction, but the
        // point on it is placed in world axes, angle zero pointing along +z.
        wanderTarget =
            t->getPosition() + centre +
            Vec4(wanderRadius * std::sin(wanderOrientation), 0.0f, wanderRadius * std::cos(wanderOrientation), 0.0f);
        wanderTime = 0.0;
    }
    // Before the first pick the target is still zero, so nothing is sought.
    if (!isZero(wanderTarget))
        updateSeek(wanderTarget, weight, Vec4(), false);
}

void SteeringComponent::updateVelocityMatch(Vec4 targetVelocity, float weight) {
    PhysicsComponent* b = body();
    if (!getParent().lookup() || !b)
        return;
    const Vec4 diff = targetVelocity - b->getVelocity();
    SteeringOutput out;
    // Only a difference longer than maxAccel asks for anything, and then exactly maxAccel.
    // Example: maxAccel 2; a difference of length 1 adds nothing, one of length 5 adds length 2
    // towards the target velocity.
    if (diff.magnitudeSquared() > maxAccel * maxAccel)
        out.accel = normalized(diff) * maxAccel;
    finalOutput += out * weight;
}

void SteeringComponent::alignOrientation(Quaternion& orientation, Vec4 target, Seconds frameTime) const {
    const Vec4 f = normalized(forwardOf(orientation));
    const Vec4 g = normalized(target);
    // Wrapping keeps the turn within a half-turn either way: headings 3.0 for f and -3.0 for g
    // give 6.0, which becomes about -0.283, a short turn instead of a long one.
    float rotation = heading(f) - heading(g);
    if (rotation > 3.1415927f)
        rotation = static_cast<float>(rotation - 6.2831854820251465);
    else if (rotation < -3.1415927f)
        rotation = static_cast<float>(rotation + 6.2831854820251465);
    const float size = std::fabs(rotation);
    // Within alignTargetRadius of the target heading the orientation is left alone.
    if (size < alignTargetRadius)
        return;
    // An unset slowing angle turns at the full rate.
    const float rate = (size > alignSlowRadius || !(alignSlowRadius > 0.0f))
                           ? alignMaxRotSpeed
                           : alignMaxRotSpeed * size / alignSlowRadius;
    // The signed difference goes in as a vertical axis and rate times frame time as the amount;
    // inside alignSlowRadius the rate shrinks in proportion to the angle left.
    orientation.update(Vec4(0.0f, rotation, 0.0f, 0.0f), static_cast<float>(rate * frameTime));
}

void SteeringComponent::updateAlignWithVector(Vec4 targetOrientationVec, Seconds frameTime) {
    TransformComponent* t = transform();
    if (!t)
        return;
    // An entity that follows its parent turns its offset from the parent.
    if (IFollowerOffset* follower = dynamic_cast<IFollowerOffset*>(getSibling("parentFollower"_s).lookup().get())) {
        Quaternion turned = follower->getOrientationOffset();
        alignOrientation(turned, targetOrientationVec, frameTime);
        follower->setOrientationOffset(turned);
        return;
    }
    Quaternion q = t->getOrientation();
    alignOrientation(q, targetOrientationVec, frameTime);
    t->setOrientation(q);
}

void SteeringComponent::updateAlign(Handle<Entity> hTarget, Seconds frameTime) {
    Entity* target = hTarget.lookup().get();
    TransformComponent* targetTransform =
        target ? target->getComponentAs<TransformComponent>("transform"_s).lookup().get() : nullptr;
    TransformComponent* t = transform();
    // The own body is only required to exist; none of its values are read here.
    if (!targetTransform || !t || !body())
        return;
    Quaternion q = t->getOrientation();
    alignOrientation(q, forwardOf(targetTransform->getOrientation()), frameTime);
    t->setOrientation(q);
}

void SteeringComponent::updateObstacleAvoidance(float) {
    TransformComponent* t = transform();
    PhysicsComponent* b = body();
    if (!getParent().lookup() || !t || !b)
        return;
    // Earlier collision results are cleared; the central ray is lookAhead long along the velocity
    // capped at maxSpeed, and zero when the entity stands still.
    centralRay.collision.collided = false;
    whisker1.collision.collided = false;
    whisker2.collision.collided = false;
    SteeringOutput clipped;
    clipped.vel = b->getVelocity();
    clipVelocity(clipped);
    centralRay.ray = isZero(clipped.vel) ? Vec4() : normalized(clipped.vel) * lookAhead;
    const Vec4 up(0.0f, 1.0f, 0.0f, 0.0f);
    // Each whisker is the central direction turned by the same angle about the vertical axis, one
    // each way, at half the look-ahead length.
    Vec4 w1 = normalized(centralRay.ray);
    w1.rotate(up, 0.5235988f);
    whisker1.ray = w1 * (lookAhead * 0.5f);
    Vec4 w2 = normalized(centralRay.ray);
    w2.rotate(up, -0.5235988f);
    whisker2.ray = w2 * (lookAhead * 0.5f);
}

bool SteeringComponent::hasArrived(Vec4 pos) const {
    TransformComponent* t = transform();
    // Unlike updateArrive, this distance includes height.
    return t && (pos - t->getPosition()).magnitude() < arriveTargetRadius;
}

void SteeringComponent::clipAcceleration(SteeringOutput& sOutput) {
    // Keeps the direction and caps the length: length 10 with maxAccel 4 becomes length 4 in the
    // same direction.
    if (sOutput.accel.magnitude() > maxAccel)
        sOutput.accel = normalized(sOutput.accel) * maxAccel;
}

void SteeringComponent::clipVelocity(SteeringOutput& sOutput) {
    if (sOutput.vel.magnitude() > maxSpeed)
        sOutput.vel = normalized(sOutput.vel) * maxSpeed;
}

void SteeringComponent::applySteering(SteeringOutput& s) {
    TransformComponent* t = transform();
    PhysicsComponent* b = body();
    if (!t || !b)
        return;
    // A facing is applied only when a behaviour asked for one; it keeps the
    // vertical part of the current forward direction, so an entity that
    // nobody steers this frame is never pitched.
    if (s.orientation.x != 0.0f || s.orientation.z != 0.0f) {
        s.orientation.y = forwardOf(t->getOrientation()).y;
        t->setOrientation(Quaternion::fromDirectionWithAdaptingUpVector(s.orientation));
    }
    // Velocity changes only when some acceleration was asked: the body's x, z and w velocity are
    // added to the requested change, and the body's own acceleration to the requested one, before
    // both are capped.
    if (!isZero(s.accel)) {
        const Vec4 v = b->getVelocity();
        s.vel.x += v.x;
        s.vel.z += v.z;
        s.vel.w += v.w;
        s.accel += b->getAcceleration();
        clipAcceleration(s);
        clipVelocity(s);
        b->setVelocity(s.vel);
    }
    // Written every frame, so a frame with no steering acceleration clears the body's
    // acceleration; w is always zero.
    b->setAcceleration(Vec4(s.accel.x, s.accel.y, s.accel.z, 0.0f));
    finalAccel = s.accel;
    finalOrientation = s.orientation;
}

void SteeringComponent::applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) {
    GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>();
    if (!config || !config->getDebugDrawSteerInfoEnabled())
        return;
    TransformComponent* t = transform();
    PhysicsComponent* b = body();
    IDebugDrawCollector* collector = IDebugDrawCollector::resolve(dcc);
    if (!t || !b || !collector)
        return;
    // The arrows start slightly above the entity's origin, offset by a fraction of its vertical
    // scale, and attach to its transform without rotation or scale per the flags; the first shows
    // velocity, the second acceleration.
    const Vec4 tail(0.0f, 0.02f * t->getScale().y, 0.0f, 1.0f);
    const uint32_t flags = TransformComponent::OMIT_ROTATE | TransformComponent::OMIT_SCALE;
    Handle<TransformComponent> self = getSiblingAs<TransformComponent>("transform"_s);
    collector->addVector3D(LS_VECTOR, tail, b->getVelocity(), Vec4(1.0f, 0.0f, 0.0f, 1.0f), self, flags);
    collector->addVector3D(LS_VECTOR, tail, b->getAcceleration(), Vec4(1.0f, 1.0f, 0.0f, 1.0f), self, flags);
}
