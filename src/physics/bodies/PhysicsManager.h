#pragma once

#include "core/level/SimpleManager.h"
#include "core/object/Handle.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/EnableReflector.h"

class PlayerPhysics;

// The level's manager of the key "physics": owns every body of the level and
// runs the physics step once per frame, before the bounding volumes and the
// broad phase. Does not run while the level is stopped.
class PhysicsManager : public SimpleManager {
    ENABLE_REFLECTOR_AND_DC(PhysicsManager)
public:
    // The physics step, with the frame time of the level's "master" timer:
    // for each body in ascending id order (handles that no longer resolve
    // are dropped), a body without a "boundingVolume" or with a wall volume
    // is left alone; every other gets a gravity force of 20 downwards and
    // runs its integration step; a body of a shadow volume is then handed to
    // the current player. Bodies added during the step start next frame.
    void doFrame() override;
    // The step with a given frame time.
    void step(Seconds frameTime);
    // currentPlayer = player (not checked).
    void setPlayer(Handle<PlayerPhysics> player) { currentPlayer = player; }
    Handle<PlayerPhysics> getCurrentPlayer() const { return currentPlayer; }

    static constexpr float GRAVITY = 20.0f;

protected:
    PhysicsManager();
    ~PhysicsManager() override;

private:
    Handle<PlayerPhysics> currentPlayer;
    double timeSinceLastPhysicsFrame;
    std::vector<Handle<SimpleComponent>> pass;  // reused snapshot of the set
};
