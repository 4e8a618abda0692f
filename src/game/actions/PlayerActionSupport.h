#pragma once

#include "core/object/Handle.h"
#include "core/time/TimeTypes.h"

struct BobMotion;
class Entity;
class PlayerComponent;
class TransformOffsetComponent;

// What the player's actions look up the same way.
namespace playeractions {

// The "parentFollower" of the entity's child "camera", when it is a
// TransformOffsetComponent.
Handle<TransformOffsetComponent> cameraFollower(const Entity& player);
// The gait factor of the keys the player holds (BobMotion::gaitFactor).
float gaitFactor(const PlayerComponent& player);
// One frame of a walk bob's clock: `elapsed` restarts while the player
// stands and counts up to the start delay while it walks; the motion takes
// the gait factor of the held keys. Answers whether the player walks.
bool walkStep(const PlayerComponent& player, Seconds frameTime, Seconds& elapsed, BobMotion& motion);
// A walk bob's first frame: keeps the follower's offset as the one the motion
// bobs around. Answers false when there is no follower to bob.
bool captureRestOffset(const Handle<TransformOffsetComponent>& follower, BobMotion& motion);

}  // namespace playeractions
