/*
 * Implements the watcher. The first update resolves and caches handles to the player's transform
 * and to the entity's transform, steering and parent-follower components. Every update then
 * resolves them again, turns the steering toward the player and copies the entity's orientation
 * into the follower's offset. Debug drawing traces watchRadiusVecs as a closed loop of segments.
 */
#include "ai/actions/ActWatchPlayer.h"

#include "ai/actions/BTFunctions.h"
#include "ai/steering/SteeringComponent.h"
#include "core/debug/IDebugDrawCollector.h"
#include "core/level/AbstractComponent.h"
#include "core/level/Entity.h"
#include "core/level/IFollowerOffset.h"
#include "core/level/TransformComponent.h"

// watchRadius starts at 3.0 and watchRadiusVecs starts empty; with no vectors, applyDebugDraw
// returns without resolving a collector.
ActWatchPlayer::ActWatchPlayer() : watchRadius(3.0f) {}

ActWatchPlayer::~ActWatchPlayer() = default;

ActionStatus ActWatchPlayer::update(Seconds frameTime) {
    // Adding frameTime is what marks the look-ups as done, so a first frame time of exactly 0
    // leaves elapsedTime at 0 and the look-ups run again on the next update.
    if (elapsedTime == 0.0) {
        elapsedTime += frameTime;
        // The handles are cleared before any look-up, so a repeated look-up that fails leaves them
        // invalid instead of keeping earlier ones.
        hPlayerTransform = Handle<TransformComponent>();
        hTransform = Handle<TransformComponent>();
        hSteering = Handle<SteeringComponent>();
        hParentFollower = Handle<AbstractComponent>();
        if (Entity* entity = getEntity().lookup().get()) {
            // The player is searched for from this action's own ancestors, so it is found only
            // while the action sits below a level.
            if (Entity* player = ai_detail::playerOfLevel(*this).lookup().get())
                hPlayerTransform = player->getComponentAs<TransformComponent>("transform"_s);
            hTransform = entity->getComponentAs<TransformComponent>("transform"_s);
            hSteering = entity->getComponentAs<SteeringComponent>("steering"_s);
            hParentFollower = entity->getComponent("parentFollower"_s);
        }
    }
    TransformComponent* playerTransform = hPlayerTransform.lookup().get();
    TransformComponent* transform = hTransform.lookup().get();
    SteeringComponent* steering = hSteering.lookup().get();
    if (!playerTransform || !transform || !steering)
        return AS_InvalidHandle;
    // This runs from the watcher to the player: with the player at (4,0,0) and the watcher at
    // (1,0,0), direction is (3,0,0).
    Vec4 direction = playerTransform->getPosition() - transform->getPosition();
    steering->updateAlignWithVector(direction, frameTime);
    // The follower is checked only after steering has been updated, so a missing follower still
    // turns the entity but the update answers AS_InvalidHandle.
    IFollowerOffset* follower = dynamic_cast<IFollowerOffset*>(hParentFollower.lookup().get());
    if (!follower)
        return AS_InvalidHandle;
    follower->setOrientationOffset(transform->getOrientation());
    return AS_InProgress;
}

void ActWatchPlayer::reset() {
    resetStatus();
}

Handle<Action> ActWatchPlayer::clone() {
    return unchecked_handle_cast<Action>(construct<ActWatchPlayer>(btAllocationCategory));
}

void ActWatchPlayer::calculateWatchRadius() {}

void ActWatchPlayer::applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) {
    const size_t n = watchRadiusVecs.size();
    IDebugDrawCollector* collector = n ? IDebugDrawCollector::resolve(dcc) : nullptr;
    if (!collector)
        return;
    // The outline closes: the last point joins the first.
    for (size_t i = 0; i < n; ++i) {
        Vec4 tail = watchRadiusVecs[i];
        // Only the segment's start has its y replaced; vec keeps the y difference between the two
        // points.
        tail.y = 0.01f;
        // The modulo wraps the last index: with n = 4, i = 3 pairs point 3 with point 0.
        Vec4 vec = watchRadiusVecs[(i + 1) % n] - watchRadiusVecs[i];
        collector->addVector3D(LS_LINE, tail, vec, Vec4(0.75f, 0.25f, 0.0f, 1.0f));
    }
}
