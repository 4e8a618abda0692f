/*
 * Implements a manager that builds components through their class record and otherwise does
 * nothing: its frame, attach, detach and destroy steps are empty, so it holds no state.
 */
#include "core/level/NullManager.h"

#include "core/level/AbstractComponent.h"

NullManager::NullManager() = default;

NullManager::~NullManager() = default;

void NullManager::doFrame() {}

Handle<AbstractComponent> NullManager::constructComponent(const ReflectorPtr& type) {
    return constructThroughRecord(type, defaultAllocationCategory);
}

void NullManager::addComponentToManager(Handle<AbstractComponent>, Handle<Entity>) {}

void NullManager::removeComponentFromManager(Handle<AbstractComponent>, Handle<Entity>) {}

void NullManager::destroyComponent(Handle<AbstractComponent>) {}
