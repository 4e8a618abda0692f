#pragma once

#include "physics/bodies/RigidBody.h"
#include "reflection/runtime/EnableReflector.h"

// The body of a wall. The physics step never steps a body whose bounding
// volume is a wall volume, so a wall takes part in contacts only: it gets
// neither gravity nor motion.
class WallPhysics : public RigidBody {
    ENABLE_REFLECTOR_AND_DC(WallPhysics)
public:
    void onLoadComplete() override;

protected:
    WallPhysics();
    ~WallPhysics() override;
};
