#pragma once

#include "ai/actions/Action.h"
#include "game/actions/BobMotion.h"
#include "reflection/runtime/EnableReflector.h"

class PlayerComponent;
class TransformOffsetComponent;

// The base of the actions that bob something in step with the player's
// walk (the camera's head bob, the held equipment's bob): at its first
// update it finds the player and the offset to move (getHandles, the
// subclass's own) and keeps that offset as the one to bob around; then,
// every frame in which the player takes input, it moves the offset by the
// motion's dip and sway. Never ends; fails with AS_InvalidHandle when the
// offset or the player cannot be found.
class ActWalkBob : public Action {
    ENABLE_REFLECTOR(ActWalkBob)
public:
    ActionStatus update(Seconds frameTime) override;

    // Finds the player's "player" and the "parentFollower" to move.
    virtual void getHandles() = 0;
    // The dip and the sway for one frame.
    void updateBob(Seconds frameTime, bool playerMoving);
    void updateSway(Seconds frameTime, bool playerMoving);
    // Eases the sway back to the centre.
    void centerSway(Seconds frameTime, float headbobRate);

    //! \cond
    const BobMotion& getMotion() const { return motion; }
    //! \endcond

protected:
    // The size of the dip and of the sway per unit of gait factor.
    ActWalkBob(float bobAmplitude, float swayAmplitude);
    ~ActWalkBob() override;

    // Called by a sway step that moves the offset, before the offset is
    // stored.
    virtual void onSway(PlayerComponent& player);

    Handle<PlayerComponent> hPlayerComp;
    Handle<TransformOffsetComponent> hParentFollower;
    // The handles are resolved and the original offset captured.
    bool initialized;
    // The phases, the gait factor, the dip so far and the offset at the
    // first update.
    BobMotion motion;
};
