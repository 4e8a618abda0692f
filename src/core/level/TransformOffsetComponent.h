#pragma once

#include "core/level/SimpleComponent.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "reflection/runtime/EnableReflector.h"

// Keeps its entity's "transform" at fixed offsets from the "transform" of
// the entity's parent entity (component key "parentFollower"): every frame,
// also while the level is stopped, the position becomes the parent's
// position plus positionOffset turned by the parent's orientation, and the
// orientation the parent's orientation followed by orientationOffset. Scale
// is not touched. Without either transform nothing happens.
class TransformOffsetComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(TransformOffsetComponent)
public:
    void doFrame() override;

    // (0, 0, 0, 0) after construction.
    Vec4 getPositionOffset() const { return positionOffset; }
    void setPositionOffset(Vec4 val) { positionOffset = val; }
    // The identity after construction.
    Quaternion getOrientationOffset() const { return orientationOffset; }
    void setOrientationOffset(Quaternion val) { orientationOffset = val; }

protected:
    TransformOffsetComponent();
    ~TransformOffsetComponent() override;

private:
    Quaternion orientationOffset;
    Vec4 positionOffset;
};
