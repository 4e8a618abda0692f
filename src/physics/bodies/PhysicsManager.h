#pragma once

#include "core/level/SimpleManager.h"
#include "core/object/Handle.h"
#include "core/time/TimeTypes.h"
#include "physics/bodies/StepPlan.h"
#include "reflection/runtime/EnableReflector.h"

#include <vector>

class BoundingVolume;
class Object;
class PhysicsComponent;
class PlayerPhysics;

// The level's manager of the key "physics": owns every body of the level and
// runs the physics step once per frame, before the bounding volumes and the
// broad phase. Does not run while the level is stopped.
//
// The physics step is three managers of the level, in priority order; each
// leaves the next what it needs, and no other manager of the registry runs
// between them:
//   3000 "physics"         PhysicsManager (this): the frame in sub-steps
//                          (below). Leaves: the entities' transforms at their
//                          new places, the force accumulators empty, the
//                          player's shadow list holding this step's shadow
//                          bodies.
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
// Sub-steps. A body moves in a straight line within a step and contacts are
// found between steps, so one long step carries a body through a thin
// solid. The frame is taken in the equal sub-steps of a StepPlan (one step
// for a frame of 1/60 s or less, exactly the step of old). Each sub-step
// advances every moving body; between two sub-steps the volumes are
// re-registered in their grids (BoundingVolume::updateRegistration) and the
// solid contacts resolved (PartitioningGrid::settleSolidContacts), so the
// contact of one sub-step stops the next. After the last sub-step managers
// 3001 and 3002 run as always: the volumes' own work, the colliders, the
// trigger functions and the contacts of the last sub-step come once a frame.
// The bodies' work of the frame as a whole (PhysicsComponent::beginFrame:
// the player's countdowns, fades and door requests, a bullet's lifetime)
// comes once too, and a force accumulated before the step (gravity, the
// player's walk, scripts, behaviours) acts over every sub-step and is
// emptied after the last.
//
// A new body type derives from RigidBody, as every body of the game does
// (the player and the force volumes reach a body as a RigidBody; contacts
// see only its PhysicsComponent part). A body with a step of its own
// overrides beginFrame, advance or endFrame (PlayerPhysics, DoorPhysics show
// how), one that never moves overrides nothing (WallPhysics); the step above
// reaches it unchanged.
class PhysicsManager : public SimpleManager {
    ENABLE_REFLECTOR_AND_DC(PhysicsManager)
public:
    // The physics step, with the frame time of the level's "master" timer:
    // for each body in ascending id order (handles that no longer resolve
    // are dropped), a body without a "boundingVolume" or with a wall volume
    // is left alone; every other gets a gravity force of 20 downwards,
    // begins its frame and, when it moves, advances by the first sub-step; a
    // body of a shadow volume is then handed to the current player. Then
    // the further sub-steps (see above), and each moving body ends its frame
    // after its last. Bodies added during the step start next frame.
    void doFrame() override;
    // The step with a given frame time.
    void step(Seconds frameTime);
    // The sub-steps that step(frameTime) would take now, from the speeds and
    // pushes of the bodies it steps.
    StepPlan plan(Seconds frameTime) const;
    // currentPlayer = player (not checked).
    void setPlayer(Handle<PlayerPhysics> player) { currentPlayer = player; }
    Handle<PlayerPhysics> getCurrentPlayer() const { return currentPlayer; }
    // The "physics" manager of the level that `inLevel` belongs to, when
    // that level has made one; null otherwise (none is made).
    static PhysicsManager* of(const Object& inLevel);

    static constexpr float kGravity = 20.0f;

protected:
    PhysicsManager();
    ~PhysicsManager() override;

private:
    // The volume of a body that the step moves: its "boundingVolume", when
    // it has one that is no wall; null otherwise.
    static const BoundingVolume* steppedVolume(const PhysicsComponent& body);
    // Between two sub-steps: the volumes re-registered, the solid contacts
    // resolved.
    void settleContacts();

    Handle<PlayerPhysics> currentPlayer;
    std::vector<Handle<SimpleComponent>> pass;     // reused snapshot of the set
    std::vector<Handle<PhysicsComponent>> moving;  // the bodies that move in this frame
};
