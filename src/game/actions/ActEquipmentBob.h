#pragma once

#include "game/actions/ActWalkBob.h"
#include "reflection/runtime/EnableReflector.h"

// Bobs the held equipment in step with the player's walk, like the camera's
// head bob but a tenth of its size and without footsteps: it moves the
// offset ("parentFollower") of the entity that holds the action's entity,
// reading the "player" of the level's "Player". Never ends.
class ActEquipmentBob : public ActWalkBob {
    ENABLE_REFLECTOR_AND_DC(ActEquipmentBob)
public:
    // Also forgets the walk time: the equipment waits 0.2 s of walking again.
    void reset() override;
    Handle<Action> clone() override;

    // Finds the level's player and the holder's "parentFollower".
    void getHandles() override;

protected:
    ActEquipmentBob();
    ~ActEquipmentBob() override;
};
