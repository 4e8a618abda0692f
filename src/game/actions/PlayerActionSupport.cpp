/*
 * Holds the lookups and per-frame bookkeeping that the walk bob actions share: finding the
 * camera's follower, turning the held keys into a gait factor, advancing the start-delay clock,
 * and recording the rest offset on the first frame.
 */
#include "game/actions/PlayerActionSupport.h"

#include "core/level/Entity.h"
#include "core/level/TransformOffsetComponent.h"
#include "game/actions/BobMotion.h"
#include "game/player/PlayerComponent.h"

namespace playeractions {

Handle<TransformOffsetComponent> cameraFollower(const Entity& player) {
    Entity* camera = checked_handle_cast<Entity>(player.getChild("camera"_s)).lookup().get();
    // Returns an empty handle when the player has no camera child.
    if (!camera)
        return Handle<TransformOffsetComponent>();
    return camera->getComponentAs<TransformOffsetComponent>("parentFollower"_s);
}

float gaitFactor(const PlayerComponent& player) {
    const bool up = player.checkMovement(PlayerComponent::MT_Up);
    const bool down = player.checkMovement(PlayerComponent::MT_Down);
    const bool strafe =
        player.checkMovement(PlayerComponent::MT_StrafeLeft) || player.checkMovement(PlayerComponent::MT_StrafeRight);
    // The sprint key counts only while the player is actually moving.
    const bool sprinting = player.isMoving() && player.checkMovement(PlayerComponent::MT_Sprint);
    return BobMotion::gaitFactor(player.isCrouched(), up, down, strafe, sprinting);
}

bool walkStep(const PlayerComponent& player, Seconds frameTime, Seconds& elapsed, BobMotion& motion) {
    const bool moving = player.isMoving();
    if (!moving)
        elapsed = 0.0;
    else if (elapsed < BobMotion::kStartDelay)
        elapsed += frameTime;
    // Set even while the player stands, because easing the sway back still scales by it.
    motion.multiplier = gaitFactor(player);
    return moving;
}

bool captureRestOffset(const Handle<TransformOffsetComponent>& follower, BobMotion& motion) {
    TransformOffsetComponent* offset = follower.lookup().get();
    if (!offset)
        return false;
    motion.originalOffset = offset->getPositionOffset();
    return true;
}

}  // namespace playeractions
