#include "physics/bodies/PhysicsManager.h"

#include "core/level/Coordinator.h"
#include "core/level/TransformComponent.h"
#include "physics/bodies/PhysicsComponent.h"
#include "physics/bodies/PlayerPhysics.h"
#include "physics/broadphase/BoundingVolumeManager.h"
#include "physics/broadphase/PartitioningManager.h"
#include "physics/shapes/BoundingVolume.h"

#include <algorithm>
#include <cmath>

namespace {

// The level's manager of `key` when the level has made it; none is made.
template <class M>
M* existingManager(const Coordinator& level, const String& key) {
    return checked_handle_cast<M>(level.findManager(key)).lookup().get();
}

float acrossTheFloor(const Vec4& v) {
    return std::hypot(v.x, v.z);
}

}  // namespace

PhysicsManager::PhysicsManager() : currentPlayer() {}

PhysicsManager::~PhysicsManager() = default;

PhysicsManager* PhysicsManager::of(const Object& inLevel) {
    const Coordinator* level = inLevel.getAncestorOfType<Coordinator>().lookup().get();
    return level ? existingManager<PhysicsManager>(*level, "physics"_s) : nullptr;
}

const BoundingVolume* PhysicsManager::steppedVolume(const PhysicsComponent& body) {
    static const String volumeKey = "boundingVolume"_s;
    const BoundingVolume* volume = body.getSiblingAs<BoundingVolume>(volumeKey).lookupNoCheck().get();
    return volume && volume->getVolumeType() != BV_WALL ? volume : nullptr;
}

void PhysicsManager::doFrame() {
    step(levelFrameSeconds(*this));
}

StepPlan PhysicsManager::plan(Seconds frameTime) const {
    static const String transformKey = "transform"_s;
    float speed = 0.0f, push = 0.0f;
    for (const Handle<SimpleComponent>& handle : components) {
        // A body without a transform never moves, whatever piles up in its
        // accumulator.
        const PhysicsComponent* body = unchecked_handle_cast<PhysicsComponent>(handle).lookup().get();
        if (!body || !steppedVolume(*body) ||
            !body->getSiblingAs<TransformComponent>(transformKey).lookupNoCheck().get())
            continue;
        speed = std::max(speed, acrossTheFloor(body->getVelocity()));
        push = std::max(push, acrossTheFloor(body->getAcceleration() + body->getNetForce() * body->getInverseMass()));
    }
    return StepPlan::forFrame(frameTime, speed, push);
}

void PhysicsManager::step(Seconds frameTime) {
    const StepPlan steps = plan(frameTime);
    PlayerPhysics* player = currentPlayer.lookup().get();
    // The player's shadow list holds this step's shadow bodies only.
    if (player)
        player->clearShadows();
    // A body's step may add or remove bodies (a script, a murder): walk a
    // snapshot, so the set can change under the walk.
    pass.assign(components.begin(), components.end());
    moving.clear();
    for (const Handle<SimpleComponent>& handle : pass) {
        PhysicsComponent* body = unchecked_handle_cast<PhysicsComponent>(handle).lookup().get();
        if (!body) {
            // Gone, or not a body at all: either way nothing to step.
            if (!handle.lookup())
                eraseComponent(handle);
            continue;
        }
        const BoundingVolume* volume = steppedVolume(*body);
        if (!volume)
            continue;
        body->addForce(Vec4(0.0f, -kGravity, 0.0f, 0.0f));
        // The first sub-step right after the body's frame begins: a frame of
        // one sub-step steps each body whole before the next, as it always
        // did (a door the player opens swings in this frame when it comes
        // after the player).
        if (body->beginFrame(frameTime)) {
            body->advance(steps.step);
            if (steps.count == 1)
                body->endFrame();
            else
                moving.push_back(body->getTypedHandle());
        }
        if (volume->getVolumeType() == BV_SHADOW && player)
            player->addShadow(body->getTypedHandle());
    }
    pass.clear();
    for (int i = 1; i < steps.count; ++i) {
        settleContacts();
        const bool last = i == steps.count - 1;
        for (const Handle<PhysicsComponent>& handle : moving)
            if (PhysicsComponent* body = handle.lookup().get()) {
                body->advance(steps.step);
                if (last)
                    body->endFrame();
            }
    }
    moving.clear();
}

void PhysicsManager::settleContacts() {
    const Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    if (!level)
        return;
    if (BoundingVolumeManager* volumes = existingManager<BoundingVolumeManager>(*level, "boundingVolume"_s))
        volumes->updateRegistrations();
    if (PartitioningManager* grids = existingManager<PartitioningManager>(*level, "partitioning"_s))
        grids->settleSolidContacts();
}
