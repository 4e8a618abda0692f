#include "game/actions/ActEquipmentBob.h"

#include "core/level/Entity.h"
#include "core/level/TransformOffsetComponent.h"
#include "game/actions/PlayerActionSupport.h"
#include "game/player/PlayerComponent.h"

ActEquipmentBob::ActEquipmentBob() : initialized(false), motion(0.01f, 0.005f) {}

ActEquipmentBob::~ActEquipmentBob() = default;

void ActEquipmentBob::getHandles() {
    if (Entity* player = getLevelPlayer().lookup().get())
        hPlayerComp = player->getComponentAs<PlayerComponent>("player"_s);
    Entity* holder = checked_handle_cast<Entity>(getDescendantByPath("../../"_s)).lookup().get();
    hParentFollower = holder ? holder->getComponentAs<TransformOffsetComponent>("parentFollower"_s)
                             : Handle<TransformOffsetComponent>();
}

ActionStatus ActEquipmentBob::update(Seconds frameTime) {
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

void ActEquipmentBob::updateBob(Seconds frameTime, bool playerMoving) {
    TransformOffsetComponent* follower = hParentFollower.lookup().get();
    PlayerComponent* player = hPlayerComp.lookup().get();
    if (!follower || !player)
        return;
    Vec4 offset = follower->getPositionOffset();
    motion.updateBob(frameTime, playerMoving, elapsedTime, player->getHeadbobRate(), offset);
    follower->setPositionOffset(offset);
}

void ActEquipmentBob::updateSway(Seconds frameTime, bool playerMoving) {
    TransformOffsetComponent* follower = hParentFollower.lookup().get();
    PlayerComponent* player = hPlayerComp.lookup().get();
    if (!follower || !player)
        return;
    Vec4 offset = follower->getPositionOffset();
    if (motion.updateSway(frameTime, playerMoving, elapsedTime, player->getHeadbobRate(), offset))
        follower->setPositionOffset(offset);
}

void ActEquipmentBob::centerSway(Seconds frameTime, float headbobRate) {
    motion.centerSway(frameTime, headbobRate);
}

void ActEquipmentBob::reset() {
    resetStatus();
    elapsedTime = 0.0;
}

Handle<Action> ActEquipmentBob::clone() {
    return unchecked_handle_cast<Action>(construct<ActEquipmentBob>(defaultAllocationCategory));
}
