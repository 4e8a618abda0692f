#pragma once

#include "core/object/Handle.h"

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

}  // namespace playeractions
