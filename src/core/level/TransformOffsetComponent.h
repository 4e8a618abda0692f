#pragma once

#include "core/level/IFollowerOffset.h"
#include "core/level/SimpleComponent.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "reflection/runtime/EnableReflector.h"

class AbstractComponent;

// Keeps its entity's "transform" at fixed offsets from the "transform" of
// the entity's parent entity (component key "parentFollower"): every frame,
// also while the level is stopped, the position becomes the parent's
// position plus positionOffset turned by the parent's orientation (all four
// components added; the offset's w passes the turn unchanged), and the
// orientation the parent's orientation followed by orientationOffset (not
// normalised). Scale is not touched. A parent that follows its own parent
// is placed first, so a chain of followers settles top down in one call.
// Without either transform nothing happens.
class TransformOffsetComponent : public SimpleComponent, public IFollowerOffset {
    ENABLE_REFLECTOR_AND_DC(TransformOffsetComponent)
public:
    void doFrame() override;

    // (0, 0, 0, 0) after construction.
    Vec4 getPositionOffset() const override { return positionOffset; }
    void setPositionOffset(Vec4 val) override { positionOffset = val; }
    // The identity after construction.
    Quaternion getOrientationOffset() const override { return orientationOffset; }
    void setOrientationOffset(Quaternion val) override { orientationOffset = val; }

    // The placement both follower classes share: runs the parent entity's own
    // "parentFollower" first, then puts the entity of `follower` at its
    // parent's position plus `positionOffset` (turned by the parent's
    // orientation when `turnOffset`) and at the parent's orientation times
    // `orientationOffset`.
    static void placeFollower(const AbstractComponent& follower, const Vec4& positionOffset,
                              const Quaternion& orientationOffset, bool turnOffset);

protected:
    TransformOffsetComponent();
    ~TransformOffsetComponent() override;

private:
    Quaternion orientationOffset;
    Vec4 positionOffset;
};
