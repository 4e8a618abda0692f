#pragma once

#include "core/level/SimpleComponent.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "core/time/TimeTypes.h"
#include "physics/triggers/IPlayerFollower.h"
#include "reflection/runtime/EnableReflector.h"

class AbstractComponent;
class DebugCollectorComponent;
class SteeringComponent;
class TransformComponent;

// Keeps a creature near the player (a component, usually under the key
// "behaviors"): every frame the creature's "MannequinHead" turns towards the
// player through its steering, and followPlayer - which the follow-player
// trigger target calls - puts the whole creature at positionOffset in the
// player's frame, standing on the floor and facing the way it saw the
// player, but only while the player looks away from it and at most once per
// coolDownTime seconds.
class ActFollowPlayer : public SimpleComponent, public IPlayerFollower {
    ENABLE_REFLECTOR_AND_DC(ActFollowPlayer)
public:
    void doFrame() override;
    // Binds the player's transform and the head's transform, steering and
    // parent follower; missing ones stay invalid.
    void onLoadComplete() override;
    void followPlayer() override;
    void applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) override;
    void setPositionOffset(Vec4 offset) { positionOffset = offset; }
    Vec4 getPositionOffset() const { return positionOffset; }
    void setCoolDownTime(Seconds time) { coolDownTime = time; }
    Seconds getCoolDownTime() const { return coolDownTime; }
    Seconds getCurrentCoolDown() const { return currentCoolDown; }

protected:
    ActFollowPlayer();
    ~ActFollowPlayer() override;

private:
    Vec4 positionOffset;
    Seconds currentCoolDown;
    Seconds coolDownTime;
    // The parent follower belongs to the game's layer: held by its key.
    Handle<AbstractComponent> hParentFollower;
    Handle<TransformComponent> hPlayerTransform;
    Handle<TransformComponent> hTransform;
    Handle<SteeringComponent> hSteering;
};
