/*
 * Finds the level's player in one update. Each later update reads the player's "physics" body;
 * while the body reports the flashlight, the time held grows, and once it passes delayTime the
 * entity's "graphics2" light must resolve.
 */
#include "game/actions/ActFlashlightFlicker.h"

#include "core/level/Entity.h"
#include "physics/bodies/PlayerPhysics.h"
#include "render/components/LightComponent.h"

ActFlashlightFlicker::ActFlashlightFlicker()
    : addedInfo(false),
      flickering(false),
      lookupPlayer(true),
      flickerTime(0.0f),
      flickerLength(0.0f),
      flashlightOn(true),
      onMin(0.0f),
      onMax(0.0f),
      offMin(0.0f),
      offMax(0.0f),
      delayTime(0.0),
      originalDiffuse(0.0f, 0.0f, 0.0f, 0.0f) {}

ActFlashlightFlicker::~ActFlashlightFlicker() = default;

ActionStatus ActFlashlightFlicker::update(Seconds frameTime) {
    // The lookup takes a whole update. Success answers AS_InProgress without checking the body.
    // Failure leaves lookupPlayer set, so the next update tries again.
    if (lookupPlayer) {
        hPlayer = getLevelPlayer();
        if (!hPlayer.lookup())
            return AS_InvalidHandle;
        lookupPlayer = false;
        return AS_InProgress;
    }
    Entity* player = hPlayer.lookup().get();
    PlayerPhysics* body = player ? player->getComponentAs<PlayerPhysics>("physics"_s).lookup().get() : nullptr;
    if (!body)
        return AS_InvalidHandle;
    // Time counts only while the flashlight is held, so delayTime measures time held, not time
    // since the start.
    if (!body->getFlashlightStatus())
        return AS_InProgress;
    elapsedTime += frameTime;
    // With delayTime 0 the light is checked from the first held frame, since any positive
    // frameTime exceeds it.
    if (elapsedTime > delayTime) {
        Entity* entity = getEntity().lookup().get();
        if (!entity || !checked_handle_cast<LightComponent>(entity->getChild("graphics2"_s)).lookup())
            return AS_InvalidHandle;
    }
    return AS_InProgress;
}

// Clearing elapsedTime restarts the delay. lookupPlayer stays false, so the player found earlier
// is kept.
void ActFlashlightFlicker::reset() {
    resetStatus();
    elapsedTime = 0.0;
    flickerTime = 0.0f;
    flickerLength = 0.0f;
    flickering = false;
}

Handle<Action> ActFlashlightFlicker::clone() {
    return unchecked_handle_cast<Action>(construct<ActFlashlightFlicker>(defaultAllocationCategory));
}

void ActFlashlightFlicker::handleAmmoMessage(const ReflectorPtr&, uint32_t) {}
