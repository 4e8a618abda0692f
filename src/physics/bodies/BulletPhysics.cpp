/*
 * Counts a bullet's lifetime down by each frame's time and murders its entity once the time runs
 * out or it falls below y = 0. Only in those cases is the rigid-body step skipped.
 */
#include "physics/bodies/BulletPhysics.h"

#include "core/level/TransformComponent.h"

#include <limits>

BulletPhysics::BulletPhysics() : lifetime(0.0f) {}

BulletPhysics::~BulletPhysics() = default;

void BulletPhysics::onLoadComplete() {
    setTransformComponent();
}

void BulletPhysics::expire() {
    if (Object* entity = getParent().lookup().get())
        if (!entity->isDying())
            entity->murder();
}

bool BulletPhysics::beginFrame(Seconds frameTime) {
    lifetime -= static_cast<float>(frameTime);
    if (lifetime <= 0.0f) {
        expire();
        return false;
    }
    // Without a transform, the ground check is skipped and only the lifetime can end the bullet.
    if (TransformComponent* tc = transComp.lookup().get()) {
        if (tc->getPosition().y < 0.0f) {
            expire();
            return false;
        }
    }
    return RigidBody::beginFrame(frameTime);
}

void BulletPhysics::setLifetime(float v) {
    if (acceptsValue("setLifetime", v, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                     "the value must be finite"))
        lifetime = v;
}
