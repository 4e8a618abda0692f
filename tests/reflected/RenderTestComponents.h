#pragma once

// Stand-ins for the parts of a light's partitioning dummy, for the renderer's
// component tests: a volume with a hit box and a follower with an offset,
// reached by their reflected properties as the light reaches the real ones.

#include "core/level/AbstractComponent.h"
#include "core/math/Vector.h"
#include "reflection/runtime/EnableReflector.h"

class FakeDummyVolume : public AbstractComponent {
    ENABLE_REFLECTOR_AND_DC(FakeDummyVolume)
public:
    FakeDummyVolume() = default;
    Vec4 getHitBox() const { return hitBox; }
    void setHitBox(Vec4 val) { hitBox = val; }

    Vec4 hitBox;
};

class FakeDummyFollower : public AbstractComponent {
    ENABLE_REFLECTOR_AND_DC(FakeDummyFollower)
public:
    FakeDummyFollower() = default;
    Vec4 getPositionOffset() const { return positionOffset; }
    void setPositionOffset(Vec4 val) { positionOffset = val; }

    Vec4 positionOffset;
};
