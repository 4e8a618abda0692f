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

protected:
    BoundingVolumeManager();
    ~BoundingVolumeManager() override;
};
