#pragma once

#include "core/level/SimpleManager.h"
#include "reflection/runtime/EnableReflector.h"

#include <vector>

// The level's manager of the key "boundingVolume": every frame each volume
// brings its cells in its map's partitioning grid up to date. Runs also while
// the level is stopped.
class BoundingVolumeManager : public SimpleManager {
    ENABLE_REFLECTOR_AND_DC(BoundingVolumeManager)
public:
    // Each volume's doFrame, in ascending id order; handles that no longer
    // resolve are skipped and stay in the set.
    void doFrame() override;
    //! \cond
    // Between the physics step's sub-steps: hands over (into `out`) the
    // volumes that came since the last doFrame, which no grid lists yet, so
    // that the step registers them for its sub-steps. Engine code only.
    void takeArrivals(std::vector<Handle<SimpleComponent>>& out);
    //! \endcond

protected:
    BoundingVolumeManager();
    ~BoundingVolumeManager() override;

    void insertComponent(const Handle<SimpleComponent>& component) override;

private:
    // The volumes that came since the last doFrame.
    std::vector<Handle<SimpleComponent>> arrivals;
};
