#include "game/actions/ActPlayerHeadbob.h"

#include "audio/sound/SoundComponent.h"
#include "core/level/Entity.h"
#include "core/level/TransformOffsetComponent.h"
#include "game/actions/PlayerActionSupport.h"
#include "game/player/PlayerComponent.h"

#include <cmath>

ActPlayerHeadbob::ActPlayerHeadbob() : step(true), initialized(false), motion(0.1f, 0.05f) {}

ActPlayerHeadbob::~ActPlayerHeadbob() = default;

void ActPlayerHeadbob::getHandles() {
    Entity* entity = getEntity().lookup().get();
    if (!entity)
        return;
    hPlayerComp = entity->getComponentAs<PlayerComponent>("player"_s);
    hParentFollower = playeractions::cameraFollower(*entity);
}

ActionStatus ActPlayerHeadbob::update(Seconds frameTime) {
    if (!initialized) {
        getHandles();
        if (!playeractions::captureRestOffset(hParentFollower, motion))
            return AS_InvalidHandle;
        initialized = true;
    }
    PlayerComponent* player = hPlayerComp.lookup().get();
    if (!player)
        return AS_InvalidHandle;
    if (!player->getUseInput())
        return AS_InProgress;
    const bool moving = playeractions::walkStep(*player, frameTime, elapsedTime, motion);
    updateBob(frameTime, moving);
    updateSway(frameTime, moving);
    return AS_InProgress;
}

void ActPlayerHeadbob::updateBob(Seconds frameTime, bool playerMoving) {
    TransformOffsetComponent* follower = hParentFollower.lookup().get();
    PlayerComponent* player = hPlayerComp.lookup().get();
    if (!follower || !player)
        return;
    Vec4 offset = follower->getPositionOffset();
    motion.updateBob(frameTime, playerMoving, elapsedTime, player->getHeadbobRate(), offset);
    follower->setPositionOffset(offset);
}

void ActPlayerHeadbob::updateSway(Seconds frameTime, bool playerMoving) {
    TransformOffsetComponent* follower = hParentFollower.lookup().get();
    PlayerComponent* player = hPlayerComp.lookup().get();
    if (!follower || !player)
        return;
    Vec4 offset = follower->getPositionOffset();
    if (!motion.updateSway(frameTime, playerMoving, elapsedTime, player->getHeadbobRate(), offset))
        return;
    const float sway = std::fabs(motion.swayPercentage);
    if (sway > 0.95f && step) {
        step = false;
        if (SoundComponent* sound = player->getSiblingAs<SoundComponent>("sound"_s).lookup().get())
            sound->playSoundEffect("Footstep"_s);
    } else if (sway < 0.2f) {
        step = true;
    }
    follower->setPositionOffset(offset);
}

void ActPlayerHeadbob::centerSway(Seconds frameTime, float headbobRate) {
    motion.centerSway(frameTime, headbobRate);
}

void ActPlayerHeadbob::reset() {
    resetStatus();
}

Handle<Action> ActPlayerHeadbob::clone() {
    return unchecked_handle_cast<Action>(construct<ActPlayerHeadbob>(defaultAllocationCategory));
}
