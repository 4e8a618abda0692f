#include "game/actions/ActPlayerCrouch.h"

#include "audio/sound/SoundComponent.h"
#include "core/level/Entity.h"
#include "core/level/TransformOffsetComponent.h"
#include "core/message/MessageType.h"
#include "game/actions/PlayerActionSupport.h"
#include "game/player/PlayerComponent.h"

#include <cmath>

namespace {
constexpr float standing = 1.5707964f;    // pi / 2
constexpr float halfway = 0.7853982f;     // pi / 4
constexpr float crouching = 0.37699112f;  // 0.12 pi
constexpr float downRate = 2.0f;          // phase radians per second
constexpr float upRate = 1.5f;
}  // namespace

ActPlayerCrouch::ActPlayerCrouch()
    : stateChanged(false),
      bounce(false),
      soundPlayed(false),
      crouchVal(standing),
      originalHeight(0.0f),
      heightCaptured(false),
      subscribed(false) {}

ActPlayerCrouch::~ActPlayerCrouch() = default;

Handle<TransformOffsetComponent> ActPlayerCrouch::findFollower() const {
    Entity* entity = getEntity().lookup().get();
    return entity ? playeractions::cameraFollower(*entity) : Handle<TransformOffsetComponent>();
}

ActionStatus ActPlayerCrouch::update(Seconds frameTime) {
    if (elapsedTime == 0.0)
        elapsedTime += frameTime;
    if (!subscribed) {
        subscribed = true;
        subscribe(PlayerCrouchMessage, "handleCrouchMessage"_s);
    }
    // The standing height is taken from the first update that finds the
    // camera; until then no movement can know where to go.
    if (!heightCaptured) {
        TransformOffsetComponent* follower = findFollower().lookup().get();
        if (!follower)
            return AS_InvalidHandle;
        originalHeight = follower->getPositionOffset().y;
        heightCaptured = true;
    }
    if (!stateChanged)
        return AS_InProgress;
    TransformOffsetComponent* follower = findFollower().lookup().get();
    Entity* entity = getEntity().lookup().get();
    PlayerComponent* player = entity ? entity->getComponentAs<PlayerComponent>("player"_s).lookup().get() : nullptr;
    if (!follower || !player)
        return AS_InvalidHandle;
    if (player->isCrouched())
        updateCrouchDown(frameTime, *follower);
    else
        updateCrouchUp(frameTime, *follower);
    return AS_InProgress;
}

void ActPlayerCrouch::playCrouchSound() {
    soundPlayed = true;
    if (Entity* entity = getEntity().lookup().get())
        if (SoundComponent* sound = entity->getComponentAs<SoundComponent>("sound"_s).lookup().get())
            sound->playSoundEffect("Crouch"_s);
}

void ActPlayerCrouch::updateCrouchDown(Seconds frameTime, TransformOffsetComponent& parentFollower) {
    if (crouchVal < halfway && !soundPlayed)
        playCrouchSound();
    Vec4 offset = parentFollower.getPositionOffset();
    if (crouchVal < crouching) {
        stateChanged = false;
        crouchVal = crouching;
        offset.y = originalHeight * std::sin(crouching);
    } else {
        offset.y = originalHeight * std::sin(crouchVal);
        crouchVal -= downRate * static_cast<float>(frameTime);
    }
    parentFollower.setPositionOffset(offset);
}

void ActPlayerCrouch::updateCrouchUp(Seconds frameTime, TransformOffsetComponent& parentFollower) {
    if (crouchVal > halfway && !soundPlayed)
        playCrouchSound();
    Vec4 offset = parentFollower.getPositionOffset();
    if (crouchVal > standing) {
        stateChanged = false;
        crouchVal = standing;
        offset.y = originalHeight;
    } else {
        offset.y = originalHeight * std::sin(crouchVal);
        crouchVal += upRate * static_cast<float>(frameTime);
    }
    parentFollower.setPositionOffset(offset);
}

void ActPlayerCrouch::handleCrouchMessage(const ReflectorPtr&, bool) {
    stateChanged = true;
    soundPlayed = false;
}

void ActPlayerCrouch::reset() {
    resetStatus();
}

Handle<Action> ActPlayerCrouch::clone() {
    return unchecked_handle_cast<Action>(construct<ActPlayerCrouch>(defaultAllocationCategory));
}
