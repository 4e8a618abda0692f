#include "physics/broadphase/PartitioningManager.h"

#include "core/level/AbstractComponent.h"

PartitioningManager::PartitioningManager() = default;

PartitioningManager::~PartitioningManager() = default;

void PartitioningManager::doFrame() {}

Handle<AbstractComponent> PartitioningManager::constructComponent(const ReflectorPtr& type) {
    return constructThroughRecord(type, defaultAllocationCategory);
}

void PartitioningManager::addComponentToManager(Handle<AbstractComponent> component, Handle<Entity>) {
    if (component.isValid())
        components.insert(unchecked_handle_cast<PartitioningGrid>(component));
}

void PartitioningManager::removeComponentFromManager(Handle<AbstractComponent> component, Handle<Entity>) {
    components.erase(unchecked_handle_cast<PartitioningGrid>(component));
}

void PartitioningManager::destroyComponent(Handle<AbstractComponent> component) {
    murderComponent(component);
}
