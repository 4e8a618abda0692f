#include "physics/broadphase/PartitioningManager.h"

#include "core/level/AbstractComponent.h"
#include "core/level/Coordinator.h"
#include "core/time/TimeKeeper.h"
#include "physics/broadphase/PartitioningGrid.h"

PartitioningManager::PartitioningManager() = default;

PartitioningManager::~PartitioningManager() = default;

void PartitioningManager::doFrame() {
    double frameTime = 0.0;
    if (Coordinator* level = getAncestorOfType<Coordinator>().lookup().get())
        if (TimeKeeper* master = level->getTimer("master"_s))
            frameTime = master->getFrameTimeSeconds();
    // A grid's broad phase may run script code that adds or removes grids:
    // walk a copy of the set.
    const std::vector<Handle<PartitioningGrid>> grids(components.begin(), components.end());
    for (const Handle<PartitioningGrid>& h : grids)
        if (PartitioningGrid* grid = h.lookup().get()) {
            grid->checkCollisions();
            grid->resolveCollisions(frameTime);
        }
}
