#pragma once

#include "ai/actions/Action.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

class TransformOffsetComponent;

// Lowers the player's camera when the player crouches and raises it when the
// player stands. "PlayerCrouchMessage" starts a movement; each update then
// moves the camera offset's y (the "parentFollower" of the entity's child
// "camera") along originalHeight * sin(phase), the phase going from pi/2
// (standing) down to 0.12 pi at 2 radians per second or back up at 1.5,
// towards the end that the player's crouch flag names. "Crouch" plays on the
// entity's "sound" once per movement, when the phase passes pi/4. Never ends.
class ActPlayerCrouch : public Action {
    ENABLE_REFLECTOR_AND_DC(ActPlayerCrouch)
public:
    ActionStatus update(Seconds frameTime) override;
    // percentDone 0 and currentStatus AS_InProgress; elapsedTime is kept.
    void reset() override;
    Handle<Action> clone() override;

    // Starts a movement; its direction is the player's, not the message's.
    void handleCrouchMessage(const ReflectorPtr& messageType, bool crouch);

    bool getStateChanged() const { return stateChanged; }
    float getCrouchVal() const { return crouchVal; }

protected:
    ActPlayerCrouch();
    ~ActPlayerCrouch() override;

private:
    //! \cond
    // One step down or up of the movement on the camera's offset.
    void updateCrouchDown(Seconds frameTime, TransformOffsetComponent& parentFollower);
    void updateCrouchUp(Seconds frameTime, TransformOffsetComponent& parentFollower);
    //! \endcond
    // Plays "Crouch" once per movement.
    void playCrouchSound();
    // The camera's offset component, or invalid.
    Handle<TransformOffsetComponent> findFollower() const;

    // A movement is under way.
    bool stateChanged;
    // Not used.
    bool bounce;
    // "Crouch" has played in the current movement.
    bool soundPlayed;
    // The phase: pi/2 standing, 0.12 pi fully crouched.
    float crouchVal;
    // The camera offset's y when standing, captured once the offset is found.
    float originalHeight;
    // originalHeight has been captured; no movement runs before.
    bool heightCaptured;
    // The message handler is subscribed.
    bool subscribed;
};
