#include "physics/broadphase/BoundingVolumeManager.h"

BoundingVolumeManager::BoundingVolumeManager() = default;

BoundingVolumeManager::~BoundingVolumeManager() = default;

void BoundingVolumeManager::doFrame() {
    // Every volume registers itself in its doFrame, those that come during
    // the pass too.
    SimpleManager::doFrame();
    arrivals.clear();
}

void BoundingVolumeManager::insertComponent(const Handle<SimpleComponent>& component) {
    SimpleManager::insertComponent(component);
    arrivals.push_back(component);
}

void BoundingVolumeManager::takeArrivals(std::vector<Handle<SimpleComponent>>& out) {
    out.clear();
    out.swap(arrivals);
}
