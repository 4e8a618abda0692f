/*
 * Each frame hands the stored offsets to TransformOffsetComponent's shared placement routine, with
 * its final flag false.
 */
#include "core/level/ParentFollowerComponent.h"

#include "core/level/TransformOffsetComponent.h"

ParentFollowerComponent::ParentFollowerComponent() : positionOffset(0, 0, 0, 0) {}

ParentFollowerComponent::~ParentFollowerComponent() = default;

void ParentFollowerComponent::doFrame() {
    TransformOffsetComponent::placeFollower(*this, positionOffset, orientationOffset, false);
}
