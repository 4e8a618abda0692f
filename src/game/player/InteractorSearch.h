#pragma once

#include "core/object/Handle.h"

class BoundingVolume;
class Object;

// The interactive volume under the reticle. A ray two units long starts in
// front of the player's camera (half the player's hit box ahead of the eye)
// and goes through the partitioning grid of the map the camera is in; the
// nearest volume it hits is the answer. The reticle shows
// "reticleObject.dds" while there is one and "reticle.dds" otherwise. The
// grid is asked as the last physics step left it.
class InteractorSearch {
public:
    // `player` is the player's entity (its "camera/transform" and
    // "reticle/graphics2"), `volume` the player's own bounding volume. No
    // camera, volume or map (a level without maps, say) finds nothing and
    // reports nothing.
    static Handle<BoundingVolume> find(const Object& player, const BoundingVolume* volume);
};
