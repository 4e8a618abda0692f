#pragma once

// Stand-ins for the light and the player component that the light test of a
// partitioning dummy reads, for the physics tests.

#include "core/level/SimpleComponent.h"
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
