#pragma once

#include "core/level/SimpleManager.h"
#include "core/object/Handle.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/EnableReflector.h"

class PlayerPhysics;

// The level's manager of the key "physics": owns every body of the level and
// runs the physics step once per frame, before the bounding volumes and the
// broad phase. Does not run while the level is stopped.
//
// The physics step is three managers of the level, in priority order; each
// leaves the next what it needs, and no other manager of the registry runs
// between them:
//   3000 "physics"         PhysicsManager (this): gravity on every body whose
//                          entity has a non-wall volume, then each body's
//                          own step, doFrame(Seconds): the point mass, the
//                          rigid body, the player (which first opens and
//                          closes the doors that the previous frame's door
//                          triggers asked for) and the doors. Leaves:
//                          the entities' transforms at their new places, the
//                          force accumulators empty, the player's shadow
//                          list holding this step's shadow bodies.
//   3001 "boundingVolume"  BoundingVolumeManager: each volume's doFrame
//                          re-registers it in its map's partitioning grid
//                          where its transform moved it (or into the grid of
//                          the map it entered) and empties its collider
//                          list. Leaves: every grid's cells listing exactly
//                          the volumes whose footprints cover them. Runs also
//                          while the level is stopped, so the editor's moves
//                          reach the grid.
//   3002 "partitioning"    PartitioningManager: per grid, the broad phase
//                          (PartitioningGrid::checkCollisions: the volumes
//                          sharing a cell, each pair once through the
//                          collision table and the pair tests of
//                          physics/shapes/PairTests.h; trigger functions run
//                          here, when the player's volume is in the pair),
//                          then the contacts found are resolved in the order
//                          found and freed (RigidCollision::resolve moves the
//                          bodies' transforms apart and changes velocities).
//                          Leaves: no contacts, each volume's colliders of
//                          this frame, the transforms where the renderer,
//                          sound and AI of the same frame read them.
// Everything after 3002 (screen helpers, AI, the renderer) sees the frame's
// settled positions; everything before 3000 (player input at 200, behaviour
// trees at 2500) sets velocities and forces that this step integrates.
//
// A new body type derives from RigidBody, as every body of the game does
// (the player and the force volumes reach a body as a RigidBody; contacts
// see only its PhysicsComponent part). A body with a step of its own
// overrides doFrame(Seconds) (PlayerPhysics, DoorPhysics show how), one that
// never moves overrides nothing (WallPhysics); the step above reaches it
// unchanged.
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

    static constexpr float kGravity = 20.0f;

protected:
    PhysicsManager();
    ~PhysicsManager() override;

private:
    Handle<PlayerPhysics> currentPlayer;
    std::vector<Handle<SimpleComponent>> pass;  // reused snapshot of the set
};
