/*
 * Implements the point-mass body. Setters check each value and refuse bad ones with a warning that
 * names the body. A frame runs as beginFrame, advance and endFrame, and advance relies on
 * integrateFinite to keep the body finite. addForce collects netForce across a frame; endFrame,
 * clearAccumulator or refuseAccumulated empty it. The trigger targets pass on to TriggerTargets,
 * except splashCredits, which queues the credits level with the game loop.
 */
#include "physics/bodies/PhysicsComponent.h"

#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/level/Coordinator.h"
#include "core/level/TransformComponent.h"
#include "core/system/GameLoopSystem.h"
#include "physics/triggers/TriggerTargets.h"

#include <cmath>
#include <limits>

namespace {

// The level that rolls the credits once the game is won (scripts/Credits.py).
const char* const kCreditsLevel = "Credits";

}  // namespace

// Unit mass, no damping (factor 1 keeps the velocity) and fully elastic contacts by default.
PhysicsComponent::PhysicsComponent()
    : velocity(),
      acceleration(),
      netForce(),
      inverseMass(1.0f),
      damping(1.0f),
      radius(1.0f),
      accLastFrame(),
      transComp(),
      restitution(1.0f) {}

PhysicsComponent::~PhysicsComponent() = default;

String PhysicsComponent::bodyName() const {
    // An entity "Crate" with key "physics" gives "Crate/physics"; a component with no parent gives
    // its key alone.
    const Object* owner = getParent().lookup().get();
    return owner ? owner->getName() + "/"_s + getName() : getName();
}

bool PhysicsComponent::acceptsValue(const char* setter, float value, float low, float high, const char* rule) const {
    // A NaN fails std::isfinite, so it is refused before the range comparisons are reached.
    KV_CHECK_LOG(std::isfinite(value) && value >= low && value <= high, Logger_::I_WARNING, false,
                 "%s: %s(%g) refused; %s.", bodyName(), setter, value, rule);
    return true;
}

bool PhysicsComponent::acceptsVector(const char* setter, const Vec4& value) const {
    KV_CHECK_LOG(std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z) && std::isfinite(value.w),
                 Logger_::I_WARNING, false, "%s: %s(%g, %g, %g, %g) refused; every component must be finite.",
                 bodyName(), setter, value.x, value.y, value.z, value.w);
    return true;
}

bool PhysicsComponent::acceptsSum(const char* setter, const Vec4& value, const Vec4& sum,
                                  const char* accumulator) const {
    // The force is checked alone first, so a non-finite force gets the plain warning. A finite one
    // whose sum overflows gets the overflow warning instead: for example, netForce.x at 3e38 plus
    // 1e38 gives inf.
    if (!acceptsVector(setter, value))
        return false;
    KV_CHECK_LOG(isFinite(sum), Logger_::I_WARNING, false,
                 "%s: %s(%g, %g, %g, %g) refused; the %s accumulated this frame would overflow to (%g, %g, %g, %g).",
                 bodyName(), setter, value.x, value.y, value.z, value.w, accumulator, sum.x, sum.y, sum.z, sum.w);
    return true;
}

bool PhysicsComponent::isFinite(const Vec4& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

bool PhysicsComponent::refuseAccumulated(Seconds step) {
    // With nothing accumulated there is nothing to drop, so integrateFinite skips its retry and
    // goes straight to stopRunaway.
    if (netForce == Vec4())
        return false;
    KV_LOG(Logger_::I_WARNING,
           formatText("%s: the force (%g, %g, %g, %g) accumulated this frame refused; a step of %g s under it would "
                      "carry the body beyond finite numbers.",
                      bodyName(), netForce.x, netForce.y, netForce.z, netForce.w, step));
    clearAccumulator();
    return true;
}

void PhysicsComponent::stopRunaway(Seconds step) {
    KV_LOG(Logger_::I_WARNING, formatText("%s: a step of %g s at its speed would carry the body beyond finite "
                                          "numbers; it stops where it stands.",
                                          bodyName(), step));
    velocity = Vec4();
    // accLastFrame is zeroed too, so the reported change matches a body at rest.
    accLastFrame = Vec4();
}

void PhysicsComponent::setVelocity(Vec4 vel) {
    if (acceptsVector("setVelocity", vel))
        velocity = vel;
}

void PhysicsComponent::setAcceleration(Vec4 acc) {
    if (acceptsVector("setAcceleration", acc))
        acceleration = acc;
}

void PhysicsComponent::setMass(float m) {
    // A mass so small that its inverse overflows is as bad as none at all.
    KV_CHECK_LOG(m > 0.0f && std::isfinite(m) && std::isfinite(1.0f / m), Logger_::I_WARNING, ,
                 "%s: setMass(%g) refused; a mass must be positive and finite, with a finite inverse (an immovable "
                 "body has inverse mass 0).",
                 bodyName(), m);
    inverseMass = 1.0f / m;
}

void PhysicsComponent::setInverseMass(float m) {
    // The float maximum as upper bound only excludes infinity.
    if (acceptsValue("setInverseMass", m, 0.0f, std::numeric_limits<float>::max(),
                     "an inverse mass must be finite and 0 (immovable) or more"))
        inverseMass = m;
}

void PhysicsComponent::setDamping(float d) {
    if (acceptsValue("setDamping", d, 0.0f, 1.0f, "damping is a factor per second from 0 to 1"))
        damping = d;
}

void PhysicsComponent::setRadius(float r) {
    if (acceptsValue("setRadius", r, 0.0f, std::numeric_limits<float>::max(), "a radius must be finite and 0 or more"))
        radius = r;
}

void PhysicsComponent::setRestitution(float r) {
    // Bounding volumes keep their body's restitution for the contacts: the
    // Tracked write tells them.
    if (acceptsValue("setRestitution", r, 0.0f, 1.0f, "restitution is a factor from 0 to 1"))
        restitution.set(r);
}

void PhysicsComponent::addForce(const Vec4& force) {
    if (acceptsSum("addForce", force, netForce + force, "force"))
        netForce += force;
}

void PhysicsComponent::setTransformComponent() {
    transComp = getSiblingAs<TransformComponent>("transform"_s);
}

void PhysicsComponent::clearAccumulator() {
    netForce = Vec4();
}

void PhysicsComponent::doFrame() {
    doFrame(levelFrameSeconds(*this));
}

void PhysicsComponent::doFrame(Seconds frameTime) {
    // A body that does not move skips endFrame as well, so its netForce carries into the next
    // frame.
    if (!beginFrame(frameTime))
        return;
    advance(frameTime);
    endFrame();
}

bool PhysicsComponent::beginFrame(Seconds) {
    // The transform is looked up afresh: a point mass need not have loaded.
    return getSiblingAs<TransformComponent>("transform"_s).lookupNoCheck().get() != nullptr;
}

void PhysicsComponent::advance(Seconds step) {
    TransformComponent* transform = getSiblingAs<TransformComponent>("transform"_s).lookupNoCheck().get();
    if (!transform)
        return;
    const float t = static_cast<float>(step);
    // damping^t is worked in double. With damping 0.5, two steps of 0.5 s give k of about 0.707
    // each, and their product is 0.5, the same as one 1 s step.
    const float k = static_cast<float>(std::pow(static_cast<double>(damping), step));
    const Vec4 start = transform->getPosition();
    Vec4 position, change, moved;
    // The position moves with the velocity from before this step. The lambda captures by
    // reference, so the retry after refuseAccumulated runs with netForce already zeroed.
    const auto integrate = [&] {
        position = start + velocity * t;
        const Vec4 a = acceleration + netForce * inverseMass;
        change = a * t * k;
        moved = (velocity + a * t) * k;
        return isFinite(position) && isFinite(change) && isFinite(moved);
    };
    if (!integrateFinite(step, integrate)) {
        // Here stopRunaway has already zeroed velocity; the locals are reset so the transform
        // stays at start and the zeros are written back.
        position = start;
        change = moved = Vec4();
    }
    // The clamp applies to the position only. A step ending at y = -0.3 stands at 0, and the
    // downward velocity carries on.
    if (position.y < 0.0f)
        position.y = 0.0f;
    transform->setPosition(position);
    // This stores the damped velocity change a*t*k, not the acceleration itself.
    accLastFrame = change;
    velocity = moved;
}

void PhysicsComponent::endFrame() {
    netForce = Vec4();
}

void PhysicsComponent::onLoadComplete() {
    setTransformComponent();
}

void PhysicsComponent::useObjectSpawner(Handle<PhysicsComponent> phys) {
    TriggerTargets::useObjectSpawner(*this, phys);
}

void PhysicsComponent::openParentDoor(Handle<PhysicsComponent>, Handle<Entity>) {}

void PhysicsComponent::closeParentDoor(Handle<PhysicsComponent>, Handle<Entity>) {}

void PhysicsComponent::playSound(Handle<PhysicsComponent> phys) {
    TriggerTargets::playSound(*this, phys);
}

void PhysicsComponent::splashCredits() {
    GameLoopSystem* loop = GameLoop();
    // With no game loop, nothing is queued and nothing is logged.
    if (!loop)
        return;
    KV_LOG(Logger_::I_INFO, "The game is won; the credits follow."_s);
    loop->queueLoadLevel(String::fromStaticCString(kCreditsLevel));
}

void PhysicsComponent::hitCreditsTrigger(Handle<PhysicsComponent> phys) {
    TriggerTargets::hitCreditsTrigger(*this, phys);
}
