/*
 * Fills a volume's cached placement from its transform and body.
 */
#include "physics/shapes/VolumePlacement.h"

#include "core/level/TransformComponent.h"
#include "physics/bodies/PhysicsComponent.h"

void VolumePlacement::read(const Handle<BoundingVolume>& volume, const TransformComponent* transform,
                           const PhysicsComponent* body) {
    // From here current() holds until the revision next moves.
    revision = StateRevision::current();
    // Every field is reset first, so a transform or body gone since the last read leaves no stale
    // values.
    restitution = 0.0f;
    placed = false;
    solid = false;
    position = Vec4();
    orientation = Quaternion();
    self = volume;
    if (transform) {
        placed = true;
        position = transform->getPosition();
        orientation = transform->getOrientation();
    }
    if (body) {
        solid = true;
        restitution = body->getRestitution();
    }
}
