#pragma once

// A stand-in for a physics body in the sound tests: a component under
// "physics" that reports a settable velocity.

#include "audio/sound/IVelocitySource.h"
#include "core/level/AbstractComponent.h"
#include "core/math/Vector.h"
#include "reflection/runtime/EnableReflector.h"

class SoundTestBody : public AbstractComponent, public IVelocitySource {
    ENABLE_REFLECTOR_AND_DC(SoundTestBody)
public:
    SoundTestBody() = default;

    Vec4 getVelocity() const override { return velocity; }
    void setVelocity(Vec4 v) { velocity = v; }

    Vec4 velocity;
};
