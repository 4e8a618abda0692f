#pragma once

#include "ai/actions/Action.h"
#include "reflection/runtime/EnableReflector.h"

class RigidBody;

// Starts a creature's idle sound "BlobIdle" once, heard from the level's
// "Player": at its first update that finds the entity's "sound" component.
// Until then every update answers AS_InvalidHandle; afterwards it is idle
// for good (a reset does not play it again).
class ActBlobSounds : public Action {
    ENABLE_REFLECTOR_AND_DC(ActBlobSounds)
public:
    ActionStatus update(Seconds frameTime) override;
    // percentDone 0 and currentStatus AS_InProgress; elapsedTime is kept.
    void reset() override;
    Handle<Action> clone() override;

protected:
    ActBlobSounds();
    ~ActBlobSounds() override;

private:
    // Kept for the creature's body; nothing reads it yet.
    Handle<RigidBody> hPhysics;
};
