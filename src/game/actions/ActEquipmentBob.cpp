/*
 * Supplies ActWalkBob with a bob of 0.01 and 0.005 and with its two handles: the player component
 * of the level's player, and the offset of the entity at the path "../../". The held equipment
 * therefore moves, not the camera.
 */
#include "game/actions/ActEquipmentBob.h"

#include "core/level/Entity.h"
#include "core/level/TransformOffsetComponent.h"
#include "game/player/PlayerComponent.h"

ActEquipmentBob::ActEquipmentBob() : ActWalkBob(0.01f, 0.005f) {}

ActEquipmentBob::~ActEquipmentBob() = default;

void ActEquipmentBob::getHandles() {
    if (Entity* player = getLevelPlayer().lookup().get())
        hPlayerComp = player->getComponentAs<PlayerComponent>("player"_s);
    // Without a holder the follower handle is set to invalid, so an older one is not kept.
    Entity* holder = checked_handle_cast<Entity>(getDescendantByPath("../../"_s)).lookup().get();
    hParentFollower = holder ? holder->getComponentAs<TransformOffsetComponent>("parentFollower"_s)
                             : Handle<TransformOffsetComponent>();
}

void ActEquipmentBob::reset() {
    resetStatus();
    elapsedTime = 0.0;
}

Handle<Action> ActEquipmentBob::clone() {
    return unchecked_handle_cast<Action>(construct<ActEquipmentBob>(defaultAllocationCategory));
}
