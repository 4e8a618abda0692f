/*
 * Runs the shared walk rhythm for a subclass. The first update resolves the handles and records
 * the rest offset. After that, each frame in which the player takes input advances the walk clock,
 * sets the gait factor, and then applies the dip and the sway to the follower's offset.
 */
#include "game/actions/ActWalkBob.h"

#include "core/level/TransformOffsetComponent.h"
#include "game/actions/PlayerActionSupport.h"
#include "game/player/PlayerComponent.h"

ActWalkBob::ActWalkBob(float bobAmplitude, float swayAmplitude)
    : initialized(false), motion(bobAmplitude, swayAmplitude) {}

ActWalkBob::~ActWalkBob() = default;

ActionStatus ActWalkBob::update(Seconds frameTime) {
    // If the capture fails, initialized stays false, so the next update tries the lookup again.
    if (!initialized) {
        getHandles();
        if (!playeractions::captureRestOffset(hParentFollower, motion))
            return AS_InvalidHandle;
        initialized = true;
    }
    PlayerComponent* player = hPlayerComp.lookup().get();
    if (!player)
        return AS_InvalidHandle;
    // Without input, the walk clock, the gait factor and the offset are all left as they are.
    if (!player->getUseInput())
        return AS_InProgress;
    // Has to run before the bob and sway steps, because it sets the motion's multiplier and the
    // elapsed time that both steps read.
    const bool moving = playeractions::walkStep(*player, frameTime, elapsedTime, motion);
    updateBob(frameTime, moving);
    updateSway(frameTime, moving);
    return AS_InProgress;
}

void ActWalkBob::updateBob(Seconds frameTime, bool playerMoving) {
    TransformOffsetComponent* follower = hParentFollower.lookup().get();
    PlayerComponent* player = hPlayerComp.lookup().get();
    if (!follower || !player)
        return;
    Vec4 offset = follower->getPositionOffset();
    motion.updateBob(frameTime, playerMoving, elapsedTime, player->getHeadbobRate(), offset);
    follower->setPositionOffset(offset);
}

void ActWalkBob::updateSway(Seconds frameTime, bool playerMoving) {
    TransformOffsetComponent* follower = hParentFollower.lookup().get();
    PlayerComponent* player = hPlayerComp.lookup().get();
    if (!follower || !player)
        return;
    Vec4 offset = follower->getPositionOffset();
    // When the sway step returns early, onSway is skipped and the offset is not written back.
    if (!motion.updateSway(frameTime, playerMoving, elapsedTime, player->getHeadbobRate(), offset))
        return;
    onSway(*player);
    follower->setPositionOffset(offset);
}

void ActWalkBob::onSway(PlayerComponent&) {}

void ActWalkBob::centerSway(Seconds frameTime, float headbobRate) {
    motion.centerSway(frameTime, headbobRate);
}
