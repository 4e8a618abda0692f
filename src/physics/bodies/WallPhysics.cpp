/*
 * A wall body whose loading only calls setTransformComponent.
 */
#include "physics/bodies/WallPhysics.h"

WallPhysics::WallPhysics() = default;

WallPhysics::~WallPhysics() = default;

void WallPhysics::onLoadComplete() {
    setTransformComponent();
}
