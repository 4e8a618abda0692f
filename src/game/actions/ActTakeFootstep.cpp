/*
 * Keeps a saved point and compares the entity's position to it. Whenever the position has moved
 * more than 0.5 along x or along z, a "sound" component is required and the saved point moves to
 * the new position.
 */
#include "game/actions/ActTakeFootstep.h"

#include "audio/sound/SoundComponent.h"
#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"

#include <cmath>

namespace {
// Farther than this along x or z is a step.
constexpr float kStepLength = 0.5f;
}  // namespace

ActTakeFootstep::ActTakeFootstep() : prevFootstepPos(0.0f, 0.0f, 0.0f, 0.0f) {}

ActTakeFootstep::~ActTakeFootstep() = default;

ActionStatus ActTakeFootstep::update(Seconds frameTime) {
    Entity* entity = getEntity().lookup().get();
    TransformComponent* transform =
        entity ? entity->getComponentAs<TransformComponent>("transform"_s).lookup().get() : nullptr;
    if (!transform)
        return AS_InvalidHandle;
    const Vec4 position = transform->getPosition();
    // The first update only records the start point. A frameTime of 0 leaves elapsedTime at 0, so
    // the point is recorded again on the next update.
    if (elapsedTime == 0.0) {
        elapsedTime += frameTime;
        prevFootstepPos = position;
        return AS_InProgress;
    }
    // The axes are checked separately, not by distance: moving 0.4 along both x and z (about 0.57
    // in the plane) is not a step.
    if (std::fabs(position.x - prevFootstepPos.x) > kStepLength ||
        std::fabs(position.z - prevFootstepPos.z) > kStepLength) {
        // Without "sound" the saved point stays put. Each later update then answers
        // AS_InvalidHandle until the entity is back near the point or gains the component.
        if (!entity->getComponentAs<SoundComponent>("sound"_s).lookup())
            return AS_InvalidHandle;
        prevFootstepPos = position;
    }
    return AS_InProgress;
}

Handle<Action> ActTakeFootstep::clone() {
    return unchecked_handle_cast<Action>(construct<ActTakeFootstep>(defaultAllocationCategory));
}
