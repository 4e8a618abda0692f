#include "physics/broadphase/BoundingVolumeManager.h"

BoundingVolumeManager::BoundingVolumeManager() = default;

BoundingVolumeManager::~BoundingVolumeManager() = default;

void BoundingVolumeManager::doFrame() {
    SimpleManager::doFrame();
}
