#include "physics/broadphase/BoundingVolumeManager.h"

#include "physics/shapes/BoundingVolume.h"

BoundingVolumeManager::BoundingVolumeManager() = default;

BoundingVolumeManager::~BoundingVolumeManager() = default;

void BoundingVolumeManager::doFrame() {
    SimpleManager::doFrame();
}

void BoundingVolumeManager::updateRegistrations() {
    for (const Handle<SimpleComponent>& handle : getComponents())
        if (BoundingVolume* volume = dynamic_cast<BoundingVolume*>(handle.lookup().get()))
            volume->updateRegistration();
}
