/*
 * Gives ActWalkBob the camera-sized bob of 0.1 and 0.05 and the entity's own handles. It adds
 * footsteps through onSway, which keys off motion.swayPercentage with a gap between two
 * thresholds.
 */
#include "game/actions/ActPlayerHeadbob.h"

#include "audio/sound/SoundComponent.h"
#include "core/level/Entity.h"
#include "core/level/TransformOffsetComponent.h"
#include "game/actions/PlayerActionSupport.h"
#include "game/player/PlayerComponent.h"

#include <cmath>

ActPlayerHeadbob::ActPlayerHeadbob() : ActWalkBob(0.1f, 0.05f), step(true) {}

ActPlayerHeadbob::~ActPlayerHeadbob() = default;

void ActPlayerHeadbob::getHandles() {
    Entity* entity = getEntity().lookup().get();
    if (!entity)
        return;
    hPlayerComp = entity->getComponentAs<PlayerComponent>("player"_s);
    hParentFollower = playeractions::cameraFollower(*entity);
}

void ActPlayerHeadbob::onSway(PlayerComponent& player) {
    const float sway = std::fabs(motion.swayPercentage);
    // The step flag re-arms only after |sway| falls below 0.2. One swing past 0.95 therefore plays
    // one "Footstep", even if the sway lingers there.
    if (sway > 0.95f && step) {
        step = false;
        if (SoundComponent* sound = player.getSiblingAs<SoundComponent>("sound"_s).lookup().get())
            sound->playSoundEffect("Footstep"_s);
    } else if (sway < 0.2f) {
        step = true;
    }
}

void ActPlayerHeadbob::reset() {
    resetStatus();
}

Handle<Action> ActPlayerHeadbob::clone() {
    return unchecked_handle_cast<Action>(construct<ActPlayerHeadbob>(defaultAllocationCategory));
}
