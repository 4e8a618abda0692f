#pragma once

// Stand-ins for the components of other layers that the AI reaches by key
// and member name: a body with a velocity, the player's component, a
// steering component that records what it was asked, and a parent follower.

#include "core/level/AbstractComponent.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>

class AITestBody : public AbstractComponent {
    ENABLE_REFLECTOR_AND_DC(AITestBody)
public:
    AITestBody() = default;
    Vec4 getVelocity() const { return velocity; }
    Vec4 velocity;
};

class AITestPlayer : public AbstractComponent {
    ENABLE_REFLECTOR_AND_DC(AITestPlayer)
public:
    AITestPlayer() = default;
    bool isMoving() const { return moving; }
    bool getFlashlightStatus() const { return flashlight; }
    bool getCrouched() const { return crouched; }
    bool moving = false;
    bool flashlight = false;
    bool crouched = false;
};

class AITestSteering : public AbstractComponent {
    ENABLE_REFLECTOR_AND_DC(AITestSteering)
public:
    AITestSteering() = default;
    void updateAlignWithVector(Vec4 direction, double frameTime) {
        lastDirection = direction;
        lastFrameTime = frameTime;
        ++aligns;
    }
    Vec4 lastDirection;
    double lastFrameTime = 0.0;
    int32_t aligns = 0;
};

class AITestFollower : public AbstractComponent {
    ENABLE_REFLECTOR_AND_DC(AITestFollower)
public:
    AITestFollower() = default;
    void setOrientationOffset(Quaternion q) { orientationOffset = q; }
    Quaternion getOrientationOffset() const { return orientationOffset; }
    Quaternion orientationOffset;
};
