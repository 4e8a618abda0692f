// The title screen as the game's script builds it: the text blinks at
// random intervals until a key; the key starts a transition whose light
// ramp and length are measured in "master" time (a second key starts it
// over); then the next level is current, fully dissolved into black, and the
// title level is dying. A level that does not load leaves the title running.

#include "support/LevelScriptsSupport.h"

#include "core/math/Random.h"
#include "core/message/MessageType.h"
#include "core/system/GameLoopSystem.h"
#include "game/screens/MainMenuComponent.h"
#include "render/components/LightComponent.h"
#include "render/scene/GraphicsComponent2.h"
#include "render/scene/GraphicsManager2.h"

#include <cstdlib>

using namespace frametest;

namespace {

// BSTimeSource ticks: 4096 a second.
constexpr TimerTicks kEighth = 512;
constexpr TimerTicks kQuarter = 1024;

class TitleScreenTest : public DrawnLevelTest {
protected:
    void SetUp() override {
        DrawnLevelTest::SetUp();
        if (HasFatalFailure())
            return;
        level = makeCurrent("Title");
        ASSERT_TRUE(level.lookup());
        title = checked_handle_cast<MainMenuComponent>(get(level)->getDescendantByPath(str("TitleScreen/director")))
                    .lookup()
                    .get();
        text = checked_handle_cast<GraphicsComponent2>(get(level)->getDescendantByPath(str("TitleScreen/graphics2")))
                   .lookup()
                   .get();
        light = checked_handle_cast<LightComponent>(
                    get(level)->getDescendantByPath(str("beta/MenuFlash/flashlight/graphics2")))
                    .lookup()
                    .get();
        ASSERT_TRUE(title && text && light);
    }

    Coordinator* current() { return GameLoop()->getCurrentlyActiveCoordinator().lookup().get(); }

    Handle<Coordinator> level;
    MainMenuComponent* title = nullptr;
    GraphicsComponent2* text = nullptr;
    LightComponent* light = nullptr;
};

TEST_F(TitleScreenTest, TextBlinksAtRandomUntilAKeyHidesItForGood) {
    seedRand15(kRand15DefaultSeed);
    // The first toggle comes once more than 0.5 s have passed: the sixth
    // eighth of a second.
    for (int i = 0; i < 5; ++i)
        frame(level, kEighth);
    EXPECT_TRUE(text->getVisible());
    frame(level, kEighth);
    EXPECT_FALSE(text->getVisible());

    // Hidden phases last up to 0.5 s, shown ones up to 1 s.
    int toggles = 0;
    bool shown = text->getVisible();
    for (int i = 0; i < 400 && toggles < 8; ++i) {
        const double delay = title->getDelayTime();
        EXPECT_GE(delay, 0.0);
        EXPECT_LE(delay, shown ? 1.0 : 0.5);
        frame(level, kEighth / 4);
        if (text->getVisible() != shown) {
            shown = text->getVisible();
            ++toggles;
        }
    }
    EXPECT_EQ(toggles, 8);

    // A key hides the text even in a shown phase; no more blinking.
    while (!text->getVisible())
        frame(level, kEighth / 4);
    KeyDownMessage.call(int64_t(65));
    EXPECT_FALSE(text->getVisible());
    EXPECT_TRUE(title->getGoToLevel());
    for (int i = 0; i < 6; ++i) {
        frame(level, kEighth);
        EXPECT_FALSE(text->getVisible());
    }
}

TEST_F(TitleScreenTest, TransitionRampsTheLightAndChangesLevelTwoSecondsAfterTheLastKey) {
    const Vec4 colour = light->getDiffuseColor();
    const float falloff = light->getSpotFalloff();
    ASSERT_LT(colour.z, 0.0f) << "the script starts the blue below 0";
    KeyDownMessage.call(int64_t(13));
    for (int i = 0; i < 6; ++i)
        frame(level, kQuarter);
    EXPECT_NEAR(light->getDiffuseColor().x, colour.x + 6 * 0.75f, 1e-4);
    EXPECT_NEAR(light->getDiffuseColor().z, colour.z + 0.9f, 1e-4) << "raised only while below 0";
    EXPECT_NEAR(light->getSpotFalloff(), falloff + 6 * 1.75f, 1e-4);

    // A second key 1.5 s later starts the two seconds over.
    KeyDownMessage.call(int64_t(13));
    for (int i = 0; i < 9; ++i) {
        frame(level, kQuarter);
        ASSERT_EQ(current(), get(level)) << "frame " << i;
    }
    frame(level, kQuarter);  // 2.25 s > 2.0 s since the second key
    Coordinator* next = current();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, get(level));
    EXPECT_EQ(std::string(next->getLevelName().view()), std::string(title->getLevelName().view()));
    EXPECT_TRUE(get(level)->isDying());
    EXPECT_TRUE(title->getDone());
    EXPECT_NEAR(light->getDiffuseColor().x, colour.x + 16 * 0.75f, 1e-3) << "the frame of the switch ramps too";
    GraphicsManager2* gm = checked_handle_cast<GraphicsManager2>(next->getManager(str("graphics2"))).lookup().get();
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->getDissolveAmount(), 1.0f);
    EXPECT_EQ(gm->getDissolveColor(), Vec4(0, 0, 0, 1));

    // Done: keys are ignored.
    KeyDownMessage.call(int64_t(13));
    EXPECT_EQ(title->getElapsedTime(), 2.5);
}

TEST_F(TitleScreenTest, LevelThatDoesNotLoadLeavesTheTitleRunning) {
    title->setLevelName(str("NoSuchLevel"));
    title->setCoordinatorType(str("Coordinator"));
    EXPECT_EQ(std::string(title->getCoordinatorType().view()), "Coordinator");
    LogLines log;
    KeyDownMessage.call(int64_t(13));
    for (int i = 0; i < 10; ++i)
        frame(level, kQuarter);
    EXPECT_EQ(current(), get(level));
    EXPECT_FALSE(get(level)->isDying());
    EXPECT_FALSE(title->getDone());
    EXPECT_FALSE(title->getGoToLevel());
    EXPECT_EQ(log.count("could not load the level \"NoSuchLevel\""), 1u);
}

}  // namespace
