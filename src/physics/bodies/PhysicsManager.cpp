#include "physics/bodies/PhysicsManager.h"

PhysicsManager::PhysicsManager() = default;

PhysicsManager::~PhysicsManager() = default;

void PhysicsManager::doFrame() {
    SimpleManager::doFrame();
}
