#include "physics/bodies/PhysicsManager.h"

#include "core/level/Coordinator.h"
#include "physics/bodies/PhysicsComponent.h"
#include "physics/bodies/PlayerPhysics.h"
#include "physics/shapes/BoundingVolume.h"

PhysicsManager::PhysicsManager() : currentPlayer() {}

PhysicsManager::~PhysicsManager() = default;

void PhysicsManager::doFrame() {
    step(levelFrameSeconds(*this));
}

void PhysicsManager::step(Seconds frameTime) {
    PlayerPhysics* player = currentPlayer.lookup().get();
    // The player's shadow list holds this step's shadow bodies only.
    if (player)
        player->clearShadows();
    // A body's step may add or remove bodies (a script, a murder): walk a
    // snapshot, so the set can change under the walk.
    pass.assign(components.begin(), components.end());
    const String volumeKey = "boundingVolume"_s;
    for (const Handle<SimpleComponent>& handle : pass) {
        PhysicsComponent* body = unchecked_handle_cast<PhysicsComponent>(handle).lookup().get();
        if (!body) {
            // Gone, or not a body at all: either way nothing to step.
            if (!handle.lookup())
                eraseComponent(handle);
            continue;
        }
        const BoundingVolume* volume = body->getSiblingAs<BoundingVolume>(volumeKey).lookupNoCheck().get();
        if (!volume || volume->getVolumeType() == BV_WALL)
            continue;
        body->addForce(Vec4(0.0f, -kGravity, 0.0f, 0.0f));
        body->doFrame(frameTime);
        if (volume->getVolumeType() == BV_SHADOW && player)
            player->addShadow(body->getTypedHandle());
    }
    pass.clear();
}
