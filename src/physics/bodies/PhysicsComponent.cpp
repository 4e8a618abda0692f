#include "physics/bodies/PhysicsComponent.h"

#include "core/base/Logger.h"
#include "core/level/Coordinator.h"
#include "core/level/TransformComponent.h"
#include "core/system/GameLoopSystem.h"
#include "core/time/TimeKeeper.h"
#include "physics/triggers/TriggerTargets.h"

#include <boost/format.hpp>

#include <cmath>

namespace {

// The level that rolls the credits once the game is won (scripts/Credits.py).
const char* const kCreditsLevel = "Credits";

}  // namespace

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

void PhysicsComponent::setMass(float m) {
    if (!(m > 0.0f)) {
        KV_LOG(Logger_::I_WARNING, boost::format("%s: mass %g refused; a mass must be positive (an immovable body "
                                                 "has inverse mass 0).") %
                                       getName().toCString() % m);
        return;
    }
    inverseMass = 1.0f / m;
}

void PhysicsComponent::setTransformComponent() {
    transComp = getSiblingAs<TransformComponent>("transform"_s);
}

void PhysicsComponent::clearAccumulator() {
    netForce = Vec4();
}

Seconds PhysicsComponent::masterFrameTime() const {
    Handle<Coordinator> level = getAncestorOfType<Coordinator>();
    Coordinator* c = level.lookup().get();
    if (!c)
        return 0.0;
    TimeKeeper* master = c->getTimer("master"_s);
    return master ? master->getFrameTimeSeconds() : 0.0;
}

void PhysicsComponent::doFrame() {
    doFrame(masterFrameTime());
}

void PhysicsComponent::doFrame(Seconds frameTime) {
    // The transform is looked up afresh: a point mass need not have loaded.
    TransformComponent* transform = getSiblingAs<TransformComponent>("transform"_s).lookupNoCheck().get();
    if (!transform)
        return;
    const float t = static_cast<float>(frameTime);
    Vec4 position = transform->getPosition() + velocity * t;
    if (position.y < 0.0f)
        position.y = 0.0f;
    transform->setPosition(position);
    const Vec4 a = acceleration + netForce * inverseMass;
    const float k = static_cast<float>(std::pow(static_cast<double>(damping), frameTime));
    accLastFrame = a * t * k;
    velocity = (velocity + a * t) * k;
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
    if (!loop)
        return;
    KV_LOG(Logger_::I_INFO, "The game is won; the credits follow."_s);
    loop->queueLoadLevel(String::fromStaticCString(kCreditsLevel));
}

void PhysicsComponent::hitCreditsTrigger(Handle<PhysicsComponent> phys) {
    TriggerTargets::hitCreditsTrigger(*this, phys);
}
