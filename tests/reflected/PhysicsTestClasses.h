#pragma once

// Stand-ins for the light and the player component that the light test of a
// partitioning dummy reads, and a body whose sub-steps take time on the
// manual clock, for the physics tests.

#include "reflected/ScreenTestClasses.h"

#include "core/level/SimpleComponent.h"
#include "core/time/TimeTypes.h"
#include "physics/bodies/RigidBody.h"
#include "physics/shapes/LightExposure.h"
#include "reflection/runtime/EnableReflector.h"

class TestLight : public SimpleComponent, public LightExposureSource {
    ENABLE_REFLECTOR_AND_DC(TestLight)
public:
    TestLight() = default;
    void doFrame() override {}
    bool isLightVisible() const override { return visible; }
    bool isSpotLight() const override { return spot; }
    float getSpotOuterAngle() const override { return outerAngle; }
    float getLightFalloffBegin() const override { return falloffBegin; }
    float getLightFalloffEnd() const override { return falloffEnd; }

    bool visible = true;
    bool spot = false;
    float outerAngle = 0.5f;
    float falloffBegin = 1.0f;
    float falloffEnd = 5.0f;
};

class TestLightReceiver : public SimpleComponent, public LightExposureReceiver {
    ENABLE_REFLECTOR_AND_DC(TestLightReceiver)
public:
    TestLightReceiver() = default;
    void doFrame() override {}
    void addLightSanityInfluence(float amount) override { influence += amount; }

    float influence = 0.0f;
};

// A rigid body whose every sub-step takes `cost` ticks of the manual clock
// (ManualTimeSource), as a costly body takes time on the wall clock.
class ClockedBody : public RigidBody {
    ENABLE_REFLECTOR_AND_DC(ClockedBody)
public:
    ClockedBody() = default;
    void advance(Seconds step) override {
        RigidBody::advance(step);
        manualClock() += cost;
    }

    TimerTicks cost = 0;
};
