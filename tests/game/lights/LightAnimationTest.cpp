// The light flicker and the pulsing light, stepped by the level's frames.

#include "support/GameLevelTestSupport.h"

#include "core/math/Random.h"
#include "game/lights/ActLightFlicker.h"
#include "game/lights/ActPulsingLight.h"
#include "reflection/runtime/Reflection.h"
#include "render/components/LightComponent.h"

#include <cmath>
#include <vector>

namespace gametest {
namespace {

class LightAnimationTest : public GameLevelTest {
protected:
    void SetUp() override {
        GameLevelTest::SetUp();
        seedRand15(kRand15DefaultSeed);
        lamp = make("Lamp");
        light = add<LightComponent>(lamp, "graphics2");
        ASSERT_TRUE(light.lookup());
        // The keys are the level script's choice; these are the game's.
        get(level)->addManagerClass(str("lightFlicker"), Reflection().getType(str("SimpleManager")), 9700);
        get(level)->addManagerClass(str("lightPulse"), Reflection().getType(str("SimpleManager")), 9710);
    }
    Handle<Entity> lamp;
    Handle<LightComponent> light;
};

TEST_F(LightAnimationTest, FlickerKeepsToItsWindows) {
    Handle<ActLightFlicker> flicker = add<ActLightFlicker>(lamp, "lightFlicker");
    get(light)->setVisible(true);
    get(flicker)->onLoadComplete();
    // Runs of each state, in frames of 0.05 s for two minutes.
    const double dt = 0.05;
    bool state = true;
    int run = 0, switches = 0;
    double longestOn = 0.0, longestOff = 0.0, shortest = 1e9;
    for (int i = 0; i < 2400; ++i) {
        frame(dt);
        ++run;
        bool now = get(light)->getVisible();
        if (now == state)
            continue;
        double length = run * dt;
        (state ? longestOn : longestOff) = std::max(state ? longestOn : longestOff, length);
        shortest = std::min(shortest, length);
        state = now;
        run = 0;
        ++switches;
    }
    EXPECT_GT(switches, 50);
    // Sums of frame times may fall short of a bound by a rounding, and the
    // switch then comes one frame later.
    EXPECT_LE(longestOn, 3.0 + dt + 1e-9);
    EXPECT_LE(longestOff, 0.4 + dt + 1e-9);
    EXPECT_GE(shortest, 0.1 - 1e-9);
    EXPECT_GT(longestOn, 0.4);  // the on state does last longer than any off
}

TEST_F(LightAnimationTest, FlickerWithCertainOrNoChance) {
    Handle<ActLightFlicker> flicker = add<ActLightFlicker>(lamp, "lightFlicker");
    get(light)->setVisible(true);
    get(flicker)->onLoadComplete();
    get(flicker)->setProbabilityOff(1.0f);
    get(flicker)->setMinOnTime(0.25);
    frames(2, 0.1);
    EXPECT_TRUE(get(light)->getVisible());
    frame(0.1);  // on for at least the shortest time: off at once
    EXPECT_FALSE(get(light)->getVisible());
    // Never by chance: on again only at the longest off time.
    get(flicker)->setProbabilityOn(-1.0f);
    get(flicker)->setMaxOffTime(0.45);
    frames(4, 0.1);
    EXPECT_FALSE(get(light)->getVisible());
    frame(0.1);
    EXPECT_TRUE(get(light)->getVisible());
    // A light that starts invisible starts the flicker off.
    Handle<Entity> dark = make("Dark");
    Handle<LightComponent> darkLight = add<LightComponent>(dark, "graphics2");
    get(darkLight)->setVisible(false);
    Handle<ActLightFlicker> darkFlicker = add<ActLightFlicker>(dark, "lightFlicker");
    get(darkFlicker)->onLoadComplete();
    get(darkFlicker)->setProbabilityOn(1.0f);
    frame(0.1);
    EXPECT_TRUE(get(darkLight)->getVisible());
}

TEST_F(LightAnimationTest, PulseFadesDownAndUpAndHoldsWhileDark) {
    Handle<ActPulsingLight> pulse = add<ActPulsingLight>(lamp, "lightPulse");
    const Vec4 colour(0.8f, 0.4f, 0.2f, 1.0f);
    get(pulse)->setLightColor(colour);
    get(light)->setVisible(true);
    const float expected[] = {0.75f, 0.5f, 0.25f, -1.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.75f};
    for (float f : expected) {
        frame(0.5);
        Vec4 want = f < 0.0f ? Vec4(0.0f, 0.0f, 0.0f, 1.0f) : colour * f;
        Vec4 got = get(light)->getDiffuseColor();
        SCOPED_TRACE(f);
        EXPECT_NEAR(got.x, want.x, 1e-6);
        EXPECT_NEAR(got.y, want.y, 1e-6);
        EXPECT_NEAR(got.z, want.z, 1e-6);
        EXPECT_NEAR(got.w, want.w, 1e-6);
    }
    // Invisible: the colour and the phase hold.
    get(light)->setVisible(false);
    frames(3, 0.5);
    EXPECT_NEAR(get(light)->getDiffuseColor().x, colour.x * 0.75f, 1e-6);
    get(light)->setVisible(true);
    frame(0.5);
    EXPECT_NEAR(get(light)->getDiffuseColor().x, colour.x * 0.5f, 1e-6);
    // A pulse of no length alternates the two ends and never gives NaN.
    get(pulse)->setPulseTime(0.0);
    frame(0.0);
    Vec4 end = get(light)->getDiffuseColor();
    EXPECT_FALSE(std::isnan(end.x));
}

TEST_F(LightAnimationTest, WithoutALightNothingHappens) {
    Handle<Entity> bare = make("Bare");
    add<ActLightFlicker>(bare, "lightFlicker");
    add<ActPulsingLight>(bare, "lightPulse");
    frames(100, 0.1);
    SUCCEED();
}

}  // namespace
}  // namespace gametest
