#pragma once

#include "core/level/SimpleManager.h"
#include "reflection/runtime/EnableReflector.h"

// The level's manager of the key "boundingVolume": every frame each volume
// brings its cells in its map's partitioning grid up to date. Runs also while
// the level is stopped.
class BoundingVolumeManager : public SimpleManager {
    ENABLE_REFLECTOR_AND_DC(BoundingVolumeManager)
public:
    // Each volume's doFrame, in ascending id order; handles that no longer
    // resolve are skipped and stay in the set.
    void doFrame() override;
    // Between the physics step's sub-steps: each volume's
    // updateRegistration, in ascending id order, so that the grids list the
    // volumes where the last sub-step moved them. The volumes' own work of
    // the frame (event triggers, force volumes) and their colliders wait
    // for doFrame.
    void updateRegistrations();

protected:
    BoundingVolumeManager();
    ~BoundingVolumeManager() override;
};
