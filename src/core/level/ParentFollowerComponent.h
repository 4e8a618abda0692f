#pragma once

#include "core/level/IFollowerOffset.h"
#include "core/level/SimpleComponent.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "reflection/runtime/EnableReflector.h"

// Keeps its entity's "transform" at fixed offsets from the "transform" of
// the entity's parent entity (component key "parentFollower", the same key
// as TransformOffsetComponent): the position offset is added along the world
// axes, unturned, so the entity keeps its place beside the parent whatever
// the parent's orientation; the orientation becomes the parent's followed by
// orientationOffset (not normalised). The map's auxiliary children (grids,
// floor, ceiling) follow their map this way. Like the other follower it runs
// its parent's follower first and leaves scale alone.
class ParentFollowerComponent : public SimpleComponent, public IFollowerOffset {
    ENABLE_REFLECTOR_AND_DC(ParentFollowerComponent)
public:
    void doFrame() override;

    // The identity after construction.
    Quaternion getOrientationOffset() const override { return orientationOffset; }
    void setOrientationOffset(Quaternion val) override { orientationOffset = val; }
    // (0, 0, 0, 0) after construction.
    Vec4 getPositionOffset() const override { return positionOffset; }
    void setPositionOffset(Vec4 val) override { positionOffset = val; }

protected:
    ParentFollowerComponent();
    ~ParentFollowerComponent() override;

private:
    Vec4 positionOffset;
    Quaternion orientationOffset;
};
