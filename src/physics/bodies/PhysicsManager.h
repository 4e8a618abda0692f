#pragma once

#include "core/level/SimpleManager.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "core/time/TimeTypes.h"
#include "physics/bodies/StepPlan.h"
#include "physics/broadphase/SettleCounts.h"
#include "reflection/runtime/EnableReflector.h"

#include <vector>

class BoundingVolume;
class Object;
class PartitioningGrid;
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
// solid. The frame is taken in the equal sub-steps of a StepPlan: one step
// for a frame of 1/60 s or less, exactly the step of old, as long as no
// body that can meet a solid is faster than about 21 units a second (a body
// whose way this frame reaches no partitioning grid meets nothing and has no
// say in the count). Each sub-step advances every moving body; between two
// sub-steps the contacts of what moved are settled: each volume whose body
// moved since the last settling (or since it was registered: a script may
// have placed it before the step), and each volume that came since the last
// frame, is registered in its grid where it is now (BoundingVolume::
// followMove), and the solid pairs of its cells with such a volume in them
// are resolved (PartitioningGrid::settleMovedCells), so the contact of one
// sub-step stops the next. Volumes that did not move are not registered
// again, cells without a moved volume are not walked, and a pair that can
// make no contact that moves something (BoundingVolume::
// canMakeSolidContact) gets no shape test. A volume without a stepped body
// that a script moves before the step (a wall, say) is met where it was
// registered until the frame's registration. After the last
// sub-step managers 3001 and 3002 run as always: the volumes' own work, the
// colliders, the trigger functions and the contacts of the last sub-step
// come once a frame. The bodies' work of the frame as a whole
// (PhysicsComponent::beginFrame: the player's countdowns, fades and door
// requests, a bullet's lifetime) comes once too, and a force accumulated
// before the step (gravity, the player's walk, scripts, behaviours) acts over
// every sub-step and is emptied after the last.
//
// What a frame costs. The sub-steps of a frame may take, on the clock of the
// time system (its source's reading: the wall clock in the game, one that
// stands still within a frame in a scripted run, whatever a test sets), at
// most kAffordableShare of the level's usual frame: its frame time, except
// that from one frame to the next it rises at most kUsualRise times (and
// from at least 1/60 s), so that a stall is no new pace. Before each further
// sub-step the step compares what the sub-steps so far cost, and one more at
// their average, with that; when it would go beyond, the frame ends there:
// the sub-steps keep their length (nothing passes a solid) and the rest of
// the frame's time is dropped, as the time of a stall beyond a second is. So
// a slow frame never makes the next one slower: a level whose sub-steps are
// cheap catches up on a stall in full, and one that cannot keep up drops
// what it cannot afford and returns to its usual frame at once, instead of
// taking ever longer frames; at a steady pace the sub-steps take at most
// half of each frame.
//
// Frame times. A frame time that is not a finite number of seconds, 0 or
// more, steps nothing: the step is refused with one warning naming it, and
// every body stays as it was (its forces too).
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
    // The step with a given frame time; one that is not a finite number, 0
    // or more, is refused with a warning and steps nothing.
    void step(Seconds frameTime);
    // The sub-steps that step(frameTime) would plan now, from the speeds and
    // pushes of the bodies it steps whose way this frame can reach a
    // partitioning grid of the level (count 0 for a frame time it refuses).
    StepPlan plan(Seconds frameTime) const;
    // currentPlayer = player (not checked).
    void setPlayer(Handle<PlayerPhysics> player) { currentPlayer = player; }
    Handle<PlayerPhysics> getCurrentPlayer() const { return currentPlayer; }
    // The "physics" manager of the level that `inLevel` belongs to, when
    // that level has made one; null otherwise (none is made).
    static PhysicsManager* of(const Object& inLevel);

    static constexpr float kGravity = 20.0f;
    // The most of the level's usual frame that a frame's sub-steps may
    // cost, and how fast the usual frame follows longer frames (see above).
    static constexpr double kAffordableShare = 0.5;
    static constexpr double kUsualRise = 1.5;

    //! \cond
    // What the last step took: the sub-steps it took, their length and the
    // time they simulated (count 0 for a refused frame); and what settling
    // the contacts between them cost. Engine code and tests only.
    const StepPlan& getLastSteps() const { return lastSteps; }
    const SettleCounts& getLastSettleCounts() const { return settled; }
    //! \endcond

protected:
    PhysicsManager();
    ~PhysicsManager() override;

private:
    // A body that moves in this frame, its volume, and its pose when the
    // last settling of contacts looked (before its first sub-step at first).
    struct Mover {
        Handle<PhysicsComponent> body;
        Handle<BoundingVolume> volume;
        Vec4 position;
        Quaternion orientation;
    };

    // The volume of a body that the step moves: its "boundingVolume", when
    // it has one that is no wall; null otherwise.
    static const BoundingVolume* steppedVolume(const PhysicsComponent& body);
    // Between two sub-steps: the volumes of the bodies that moved since the
    // last settling (or since they were registered) re-registered, and the
    // solid contacts of their cells resolved; before the frame's first
    // settling, the volumes that came since the last frame are registered.
    void settleContacts(bool first);
    // Whether the level has a partitioning grid, where contacts are found.
    bool hasGrids() const;

    Handle<PlayerPhysics> currentPlayer;
    std::vector<Handle<SimpleComponent>> pass;  // reused snapshot of the set
    std::vector<Mover> movers;                  // the bodies that move in this frame
    std::vector<Handle<PartitioningGrid>> settledGrids;
    std::vector<Handle<SimpleComponent>> arrivals;  // volumes that came before the step
    StepPlan lastSteps;
    SettleCounts settled;
    Seconds usualFrame = StepPlan::kLongestStep;
};
