#pragma once

#include "ai/actions/Action.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <cstdint>

// Rolls the player's body about its own forward axis on the lean messages:
// "LeanLeftMessage" and "LeanRightMessage" lean up to pi/6 to that side,
// "LeanReturnMessage" rolls back to upright, each at 1.3 full leans per
// second and stopping by itself at its end; "StopLeaningMessage" stops where
// it is and forgets the roll (the body stays rolled). The roll turns the
// "transform" of the action's entity. Never ends.
//
// The roll swings the camera out past the body's shoulders, so next to a
// wall the body rolls only as far as the wall lets the eyes go
// (LeanClearance): the lean (currAngle) runs its course as in open space,
// and the body follows it short of the wall, back at once when a wall comes
// near and on again, at a quarter of the lean's pace while a wall still
// holds it back, when it has gone. A return or a lean the other way starts
// from where the body is. Away from walls the body follows the lean
// exactly.
class ActPlayerLean : public Action {
    ENABLE_REFLECTOR_AND_DC(ActPlayerLean)
public:
    enum LeanDirection : int32_t {
        LD_Left = 0,
        LD_Right = 1,
        LD_Return = 2,
        LD_None = 3,
    };

    // Subscribes in its first update, then one step of the lean under way.
    // AS_InvalidHandle while a lean is under way and the entity has no
    // "transform".
    ActionStatus update(Seconds frameTime) override;
    // percentDone 0 and currentStatus AS_InProgress; elapsedTime is kept.
    void reset() override;
    Handle<Action> clone() override;

    // One frame's step of each movement.
    void updateLeanLeft(Seconds frameTime);
    void updateLeanRight(Seconds frameTime);
    void updateLeanReturn(Seconds frameTime);
    // Chooses the movement from the message type (by identity).
    void handleLeanMessage(const ReflectorPtr& messageType);

    LeanDirection getLeanDir() const { return leanDir; }
    // The lean since the last stop, within -pi/6 .. pi/6; left is positive.
    // The body's roll follows it short of the walls.
    float getCurrAngle() const { return currAngle; }

protected:
    ActPlayerLean();
    ~ActPlayerLean() override;

private:
    //! \cond
    // Turns the entity's transform about its own z axis so that its roll
    // since the last stop follows `wanted` as far as the walls let it;
    // false when there is no transform.
    bool follow(float wanted, Seconds frameTime);
    //! \endcond

    LeanDirection leanDir;
    float currAngle;
    // The roll of the body since the last stop: currAngle, or less next to
    // a wall.
    float appliedAngle;
    // The handlers are subscribed (a first update of no time comes again,
    // and must not subscribe twice).
    bool subscribed;
};
