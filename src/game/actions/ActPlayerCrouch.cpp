/*
 * Drives the crouch as a phase, crouchVal, mapped through sin onto the camera offset's y. The
 * message handler arms a movement. Each update picks down or up from the player's isCrouched, and
 * the step functions advance the phase until it passes an end, then snap to that end and disarm.
 * The standing height must be captured before any movement, because every offset is a fraction of
 * it.
 */
#include "game/actions/ActPlayerCrouch.h"

#include "audio/sound/SoundComponent.h"
#include "core/level/Entity.h"
#include "core/level/TransformOffsetComponent.h"
#include "core/message/MessageType.h"
#include "game/actions/PlayerActionSupport.h"
#include "game/player/PlayerComponent.h"

#include <cmath>

namespace {
// Through sin, standing gives the full height and crouching gives sin(0.12 pi), about 0.368 of it.
constexpr float kStanding = 1.5707964f;    // pi / 2
constexpr float kHalfway = 0.7853982f;     // pi / 4
constexpr float kCrouching = 0.37699112f;  // 0.12 pi
constexpr float kDownRate = 2.0f;          // phase radians per second
constexpr float kUpRate = 1.5f;
}  // namespace

ActPlayerCrouch::ActPlayerCrouch()
    : stateChanged(false),
      bounce(false),
      soundPlayed(false),
      crouchVal(kStanding),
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
    // Without a pending movement the camera offset is not touched.
    if (!stateChanged)
        return AS_InProgress;
    TransformOffsetComponent* follower = findFollower().lookup().get();
    Entity* entity = getEntity().lookup().get();
    PlayerComponent* player = entity ? entity->getComponentAs<PlayerComponent>("player"_s).lookup().get() : nullptr;
    if (!follower || !player)
        return AS_InvalidHandle;
    // The direction is read every frame, so a crouch flag that flips mid-movement turns the phase
    // around from where it is.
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
    // The sound plays when the phase crosses pi/4 going down. A reversal that starts below pi/4
    // plays it on its first step.
    if (crouchVal < kHalfway && !soundPlayed)
        playCrouchSound();
    Vec4 offset = parentFollower.getPositionOffset();
    // The offset takes the phase before the phase advances, so each frame shows the previous step.
    // Once the phase is below the end, it snaps to 0.12 pi and the movement ends. At 60 frames per
    // second each step is about 0.033 rad, so the drop takes about 36 frames.
    if (crouchVal < kCrouching) {
        stateChanged = false;
        crouchVal = kCrouching;
        offset.y = originalHeight * std::sin(kCrouching);
    } else {
        offset.y = originalHeight * std::sin(crouchVal);
        crouchVal -= kDownRate * static_cast<float>(frameTime);
    }
    parentFollower.setPositionOffset(offset);
}

void ActPlayerCrouch::updateCrouchUp(Seconds frameTime, TransformOffsetComponent& parentFollower) {
    if (crouchVal > kHalfway && !soundPlayed)
        playCrouchSound();
    Vec4 offset = parentFollower.getPositionOffset();
    // Standing writes originalHeight itself rather than a sine product, so the height at the end
    // is exact.
    if (crouchVal > kStanding) {
        stateChanged = false;
        crouchVal = kStanding;
        offset.y = originalHeight;
    } else {
        offset.y = originalHeight * std::sin(crouchVal);
        crouchVal += kUpRate * static_cast<float>(frameTime);
    }
    parentFollower.setPositionOffset(offset);
}

// The bool is ignored. Clearing soundPlayed gives each message's movement its own "Crouch".
void ActPlayerCrouch::handleCrouchMessage(const ReflectorPtr&, bool) {
    stateChanged = true;
    soundPlayed = false;
}

// crouchVal, stateChanged and the captured height survive a reset, so a movement under way carries
// on.
void ActPlayerCrouch::reset() {
    resetStatus();
}

Handle<Action> ActPlayerCrouch::clone() {
    return unchecked_handle_cast<Action>(construct<ActPlayerCrouch>(defaultAllocationCategory));
}
