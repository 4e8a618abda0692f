#pragma once

#include "core/level/HandleSetManager.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"

#include <vector>

class PartitioningGrid;

// The level's manager of the key "partitioning": keeps the partitioning grids
// of the level's maps (see HandleSetManager) and, once per frame, runs each grid's broad phase and
// contact resolution, right after the bounding volumes have been brought up
// to date. Does not run while the level is stopped.
class PartitioningManager : public HandleSetManager<PartitioningGrid> {
    ENABLE_REFLECTOR_AND_DC(PartitioningManager)
public:
    // The broad phase and contact resolution of every grid that resolves, in
    // ascending id order, with the frame time of the level's "master" timer.
    void doFrame() override;

    const ComponentSet& getComponents() const { return components; }

protected:
    PartitioningManager();
    ~PartitioningManager() override;
};
