#include "physics/broadphase/PartitioningManager.h"

#include "core/level/AbstractComponent.h"
#include "core/level/Coordinator.h"
#include "physics/broadphase/PartitioningGrid.h"

PartitioningManager::PartitioningManager() = default;

PartitioningManager::~PartitioningManager() = default;

void PartitioningManager::doFrame() {
    const double frameTime = levelFrameSeconds(*this);
    // A grid's broad phase may run script code that adds or removes grids:
    // walk a copy of the set.
    const std::vector<Handle<PartitioningGrid>> grids(components.begin(), components.end());
    for (const Handle<PartitioningGrid>& h : grids)
        if (PartitioningGrid* grid = h.lookup().get()) {
            grid->checkCollisions();
            grid->resolveCollisions(frameTime);
        }
}
