#pragma once

#include "core/level/SimpleManager.h"
#include "reflection/runtime/EnableReflector.h"

// The level's manager of the key "physics": owns every body of the level and
// runs the physics step once per frame, before the bounding volumes and the
// broad phase. Does not run while the level is stopped.
class PhysicsManager : public SimpleManager {
    ENABLE_REFLECTOR_AND_DC(PhysicsManager)
public:
    // The physics step; for now the bodies' own doFrame pass.
    void doFrame() override;

protected:
    PhysicsManager();
    ~PhysicsManager() override;
};
