// The player as the game's level "Beta" builds it: its entity tree, walking,
// the room's solid walls, pillars and crates, and picking up a battery and
// the flashlight through the interaction ray and the level's own interaction
// functions.

#include "support/BetaLevelSupport.h"
#include "support/ScreenSupport.h"

#include "audio/sound/SoundComponent.h"
#include "core/level/TransformComponent.h"
#include "core/level/TransformOffsetComponent.h"
#include "core/message/MessageType.h"
#include "game/hud/HudComponent.h"
#include "game/player/PlayerComponent.h"
#include "physics/bodies/PlayerPhysics.h"
#include "physics/shapes/BoundingVolume.h"
#include "render/components/LightComponent.h"
#include "render/drawables/QuadComponent2.h"
#include "render/scene/GraphicsManager2.h"
#include "render/scene/ViewerComponent.h"
#include "render/text/TextComponent2.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace frametest;

class PlayerInBetaTest : public BetaLevelTest<DrawnLevelTest> {
protected:
    // Stands the player at (x, 0, z) looking along +z, the camera pitched
    // down by `pitch` radians, and runs a frame.
    void aim(float x, float z, float pitch) {
        at<TransformComponent>("Player/transform")->setPosition(Vec4(x, 0, z, 1));
        at<TransformComponent>("Player/transform")->setOrientation(Quaternion());
        at<TransformOffsetComponent>("Player/camera/parentFollower")
            ->setOrientationOffset(Quaternion::fromAxisAngle(Vec4(1, 0, 0, 0), pitch));
        frame(level);
        frame(level);
    }
    // Frames of `tick` ticks of 1/4096 s; the walks use frames of 1/20 s
    // (each frame is drawn, which is slow in software) unless they say so.
    void frames(int count) {
        for (int i = 0; i < count; ++i)
            frame(level, tick);
    }
    // Holds `key` for up to `count` frames (fewer once `done` says so) and
    // lets go; answers the frames it was held.
    template <class Done>
    int hold(char key, int count, Done done) {
        KeyDownMessage.call(int64_t(key));
        int held = 0;
        while (held < count && !done()) {
            frames(1);
            ++held;
        }
        KeyUpMessage.call(int64_t(key));
        return held;
    }
    int hold(char key, int count) {
        return hold(key, count, [] { return false; });
    }

    std::string reticle() { return at<QuadComponent2>("Player/reticle/graphics2")->getTextureName().toCString(); }
    std::string batteryCount() { return at<TextComponent2>("Hud/BatteryCount/graphics2")->getText().toCString(); }

    // Which pixels of two pictures differ by more than a trace in a channel.
    static std::vector<bool> differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        std::vector<bool> mask(std::min(a.size(), b.size()) / 4);
        for (size_t i = 0; i < mask.size(); ++i)
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(int(a[i * 4 + c]) - int(b[i * 4 + c])) > 8)
                    mask[i] = true;
        return mask;
    }

    TimerTicks tick = 205;
};

TEST_F(PlayerInBetaTest, ThePlayersTreeIsWhatTheGameCodeLooksFor) {
    ASSERT_NE(player(), nullptr);
    PlayerPhysics* body = at<PlayerPhysics>("Player/physics");
    ASSERT_NE(body, nullptr);
    BoundingVolume* volume = at<BoundingVolume>("Player/boundingVolume");
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->getVolumeType(), BV_PLAYER);
    EXPECT_FLOAT_EQ(volume->getHitBox().z, 1.0f);
    EXPECT_NE(at<Object>("Player/sound"), nullptr);
    EXPECT_NE(at<Object>("Player/behaviors"), nullptr);
    TransformOffsetComponent* eyes = at<TransformOffsetComponent>("Player/camera/parentFollower");
    ASSERT_NE(eyes, nullptr);
    EXPECT_FLOAT_EQ(eyes->getPositionOffset().y, 1.6f);
    ASSERT_NE(at<ViewerComponent>("Player/camera/viewer"), nullptr);
    GraphicsManager2* gm =
        checked_handle_cast<GraphicsManager2>(get(level)->getManager(str("graphics2"))).lookup().get();
    EXPECT_EQ(gm->getCurrentCamera(),
              checked_handle_cast<Entity>(get(level)->getDescendantByPath(str("Player/camera"))));
    EXPECT_EQ(reticle(), "reticle.dds");
    EXPECT_EQ(batteryCount(), "x 0");
    EXPECT_EQ(at<HudComponent>("Hud/BatteryCount/hud")->getHudType(), HUD_Text);
    EXPECT_EQ(at<HudComponent>("Hud/BatteryMeter/hud")->getHudType(), HUD_Quad);

    // The renderer's post-processing reads the scripted sanity through
    // "../Player/player": full sanity, no distortion.
    EXPECT_EQ(player()->getSanity(), 100.0f);

    // W walks the player north into the room; the camera follows at eye height.
    frame(level);
    const float z0 = at<TransformComponent>("Player/transform")->getPosition().z;
    KeyDownMessage.call(int64_t('W'));
    for (int i = 0; i < 30; ++i)
        frame(level);
    KeyUpMessage.call(int64_t('W'));
    const Vec4 feet = at<TransformComponent>("Player/transform")->getPosition();
    const Vec4 eye = at<TransformComponent>("Player/camera/transform")->getPosition();
    EXPECT_GT(feet.z, z0 + 0.2f);
    EXPECT_NEAR(feet.x, 0.0f, 1e-4f);
    // The head bob of the player's tree dips the eyes by up to 0.1 while walking.
    EXPECT_NEAR(eye.y, feet.y + 1.6f, 0.1f + 1e-4f);
    EXPECT_NEAR(eye.z, feet.z, 0.2f);
}

TEST_F(PlayerInBetaTest, WallsAndCratesStopThePlayerOnTheirNearSide) {
    // The room's inner faces lie at x, z = +-10; the player's volume is 0.6
    // wide and 1.0 deep around its feet. Two seconds of walking, sprinting
    // or strafing at a face leave the player touching it from the room's
    // side; a slanted walk slides along the wall instead of stopping.
    struct Case {
        const char* what;
        float x, z, yaw;  // start; yaw about +y, 0 looks along +z
        const char* keys;
        int axis;          // 0: x, 2: z
        float limit;       // the coordinate the feet stop at
        TimerTicks ticks;  // per frame
    };
    const Case cases[] = {
        {"north wall ahead", 0.0f, 8.0f, 0.0f, "W", 2, 9.5f, 205},
        {"north wall at a sprint, 10 frames a second", 3.0f, -8.6f, 0.0f, "W\x10", 2, 9.5f, 410},
        {"south wall backwards", 0.0f, -8.0f, 0.0f, "S", 2, -9.5f, 205},
        {"east wall to the right", 8.0f, -5.0f, 0.0f, "D", 0, 9.7f, 205},
        {"crate ahead", -1.5f, 1.5f, 0.0f, "W", 2, 3.0f, 205},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tick = c.ticks;
        at<TransformComponent>("Player/transform")->setPosition(Vec4(c.x, 0, c.z, 1));
        at<TransformComponent>("Player/transform")->setOrientation(Quaternion::fromAxisAngle(Vec4(0, 1, 0, 0), c.yaw));
        frames(1);
        for (const char* k = c.keys; *k; ++k)
            KeyDownMessage.call(int64_t(*k));
        float farthest = c.axis == 0 ? c.x : c.z;
        for (int i = 0; i < int(2 * 4096 / tick); ++i) {
            frames(1);
            const float v = feet().v[c.axis];
            farthest = c.limit > 0 ? std::max(farthest, v) : std::min(farthest, v);
        }
        for (const char* k = c.keys; *k; ++k)
            KeyUpMessage.call(int64_t(*k));
        frames(int(4096 / 4 / tick));
        // It got there, never went through, and rests at the face, on the
        // line it walked.
        EXPECT_NEAR(feet().v[c.axis], c.limit, 0.02f);
        EXPECT_LT(std::fabs(farthest), std::fabs(c.limit) + 0.02f);
        EXPECT_NEAR(feet().v[2 - c.axis], c.axis == 0 ? c.z : c.x, 0.02f);
        EXPECT_EQ(feet().y, 0.0f);
    }

    // Walking north-west into the west wall: x stops at the wall, z goes on.
    tick = 205;
    at<TransformComponent>("Player/transform")->setPosition(Vec4(-8.0f, 0, -6.0f, 1));
    at<TransformComponent>("Player/transform")->setOrientation(Quaternion::fromAxisAngle(Vec4(0, 1, 0, 0), -0.6f));
    frames(1);
    const Vec4 start = feet();
    hold('W', 40);
    EXPECT_LT(feet().x, start.x - 1.0f);  // the yaw does turn the walk west
    EXPECT_GT(feet().x, -10.0f + 0.3f);
    EXPECT_GT(feet().z, start.z + 3.0f);

    // The crate and the walls stay where the map put them.
    EXPECT_EQ(at<TransformComponent>("beta/crate0/transform")->getPosition(), Vec4(-1.5f, 0.5f, 4.0f, 1.0f));
    EXPECT_EQ(at<TransformComponent>("beta/northWall/transform")->getPosition(), Vec4(0.0f, 0.0f, 11.0f, 1.0f));
}

TEST_F(PlayerInBetaTest, ThePlayerWalksAroundAPillarNotThroughIt) {
    // The pillar at (-5, 2) is 1 wide. Walking north from below it stops
    // half the player's depth short of its south face at z = 1.5.
    aim(-5.0f, -1.0f, 0.0f);
    hold('W', 30);
    frames(5);
    EXPECT_NEAR(feet().z, 1.0f, 0.02f);
    EXPECT_NEAR(feet().x, -5.0f, 0.02f);
    // Around it: a step left clear of it, a walk past it, a step back right.
    // The player ends behind the pillar, in its shadow from the start.
    EXPECT_LT(hold('A', 40, [&] { return feet().x < -6.0f; }), 40);
    frames(5);
    EXPECT_LT(hold('W', 40, [&] { return feet().z > 3.0f; }), 40);
    frames(5);
    EXPECT_LT(hold('D', 40, [&] { return feet().x > -5.0f; }), 40);
    frames(5);
    EXPECT_GT(feet().z, 3.0f);
    EXPECT_NEAR(feet().x, -5.0f, 0.5f);
    EXPECT_EQ(at<TransformComponent>("beta/pillar0/transform")->getPosition(), Vec4(-5.0f, 2.0f, 2.0f, 1.0f));
}

TEST_F(PlayerInBetaTest, TheBatteryAndTheFlashlightArePickedUpByLookingAtThemAndPressingE) {
    // The battery on the crate at (1.2, 1.31, 3.5), seen from 1.5 units.
    aim(1.2f, 2.0f, std::atan2(0.29f, 1.5f));
    EXPECT_EQ(reticle(), "reticleObject.dds");
    KeyDownMessage.call(int64_t('E'));
    EXPECT_EQ(player()->getBatteries(), 1u);
    EXPECT_EQ(batteryCount(), "x 1");
    EXPECT_NE(at<TextComponent2>("TutorialFour/graphics2"), nullptr);  // the first battery's tutorial
    Object* battery = at<Object>("beta/Battery0");
    ASSERT_NE(battery, nullptr);
    EXPECT_TRUE(battery->isDying());
    cremateDeadObjects();
    EXPECT_EQ(at<Object>("beta/Battery0"), nullptr);

    // The flashlight on the crate at (-1.5, 1.06, 4.0).
    aim(-1.5f, 2.5f, std::atan2(0.54f, 1.5f));
    EXPECT_EQ(reticle(), "reticleObject.dds");
    KeyDownMessage.call(int64_t('E'));
    EXPECT_TRUE(player()->getHasFlashlight());
    EXPECT_TRUE(player()->isFlashlightOn());
    EXPECT_EQ(at<Object>("beta/Flashlight"), nullptr);
    LightComponent* light = at<LightComponent>("Player/camera/flashlight/flashlight/graphics2");
    ASSERT_NE(light, nullptr);
    EXPECT_TRUE(light->getVisible());
    EXPECT_TRUE(light->getCastShadows());
    frame(level);
    frame(level);
    // It hangs at the camera's right, below and in front.
    const Vec4 eye = at<TransformComponent>("Player/camera/transform")->getPosition();
    const Vec4 lamp = at<TransformComponent>("Player/camera/flashlight/transform")->getPosition();
    EXPECT_NEAR(lamp.x - eye.x, 0.15f, 0.05f);
    EXPECT_LT(std::fabs(lamp.z - eye.z), 0.3f);
    EXPECT_LT(player()->getCurrBatteryTimeLeft(), 120.0);

    // R loads the spare.
    KeyDownMessage.call(int64_t('R'));
    EXPECT_TRUE(player()->isCharging());
    EXPECT_EQ(batteryCount(), "x 0");
}

TEST_F(PlayerInBetaTest, StandingInALampsLightGathersExposureForTheSanity) {
    // Out of every lamp's reach by the south wall: nothing.
    aim(0.0f, -9.5f, 0.0f);
    player()->setLightSanityInfluence(0.0f);
    frame(level);
    EXPECT_EQ(player()->getLightSanityInfluence(), 0.0f);
    // Under the warm lamp, 3 units below it: its exposure adds up frame by
    // frame until the flashlight's sanity update takes it.
    aim(-6.5f, -4.0f, 0.0f);
    player()->setLightSanityInfluence(0.0f);
    frame(level);
    const float one = player()->getLightSanityInfluence();
    EXPECT_GT(one, 0.1f);
    EXPECT_LT(one, 1.0f);
    frame(level);
    EXPECT_NEAR(player()->getLightSanityInfluence(), 2.0f * one, 1e-5f);
}

TEST_F(PlayerInBetaTest, SprintFatigueAndTheWhisperFollowTheirSoundParameters) {
    SoundComponent* sound = at<SoundComponent>("Player/sound");
    ASSERT_NE(sound, nullptr);
    auto param = [&](const char* event, const char* name) {
        const auto e = sound->getSoundEffects().find(str(event));
        if (e == sound->getSoundEffects().end())
            return -1.0f;
        const auto p = e->second.params.find(str(name));
        return p == e->second.params.end() ? -1.0f : p->second.getValue();
    };
    if (param("Sprint", "fatigue") < 0.0f)
        GTEST_SKIP() << "the sound project's events are not available here";
    EXPECT_EQ(param("WhisperSanity", "volume"), 0.0f);  // silent until sanity drops below 80

    // Sprinting for a second: the parameter follows fatigue / sprintLength
    // (the value before each frame's sprint update).
    player()->setFatigue(1.0f);
    EXPECT_FLOAT_EQ(param("Sprint", "fatigue"), 0.5f);

    // With the flashlight carried, sanity 70 sets the whisper to the curve's
    // value there.
    aim(-1.5f, 2.5f, std::atan2(0.54f, 1.5f));
    KeyDownMessage.call(int64_t('E'));
    ASSERT_TRUE(player()->getHasFlashlight());
    player()->setAudioSanity(70.0f);
    player()->updateSanity(0.0);
    EXPECT_NEAR(param("WhisperSanity", "volume"), 0.7968f, 1e-4f);
}

TEST_F(PlayerInBetaTest, TheHudStandsClearOfTheFlashlightInHand) {
    aim(-1.5f, 2.5f, std::atan2(0.54f, 1.5f));
    KeyDownMessage.call(int64_t('E'));
    ASSERT_TRUE(player()->getHasFlashlight());
    player()->addBattery();
    HudComponent* count = at<HudComponent>("Hud/BatteryCount/hud");
    HudComponent* meter = at<HudComponent>("Hud/BatteryMeter/hud");
    GraphicsComponent2* model = at<GraphicsComponent2>("Player/camera/flashlight/graphics2");
    ASSERT_TRUE(count && meter && model);
    // In the corridor, looking along it: only the flashlight lights what is
    // seen there, and nothing in sight moves.
    at<TransformComponent>("Player/transform")->setPosition(Vec4(16.0f, 0, 7.0f, 1));
    at<TransformComponent>("Player/transform")->setOrientation(Quaternion::fromAxisAngle(Vec4(0, 1, 0, 0), 1.5707963f));
    at<TransformOffsetComponent>("Player/camera/parentFollower")->setOrientationOffset(Quaternion());
    // The screen as drawn with the HUD's count and meter shown or not, and
    // the flashlight's model in hand drawn or not.
    auto screen = [&](bool hud, bool flashlight) {
        count->setVisible(hud);
        meter->setVisible(hud);
        model->setVisible(flashlight);
        frames(3);
        return screenPicture();
    };
    const std::vector<uint8_t> all = screen(true, true), noHud = screen(false, true), none = screen(false, false),
                               noHudAgain = screen(false, true);
    const std::vector<bool> hudPixels = differing(all, noHud), flashlightPixels = differing(noHud, none);
    const auto counted = [](const std::vector<bool>& mask) { return std::count(mask.begin(), mask.end(), true); };
    EXPECT_EQ(counted(differing(noHud, noHudAgain)), 0) << "the picture stands still";
    EXPECT_GT(counted(hudPixels), 300) << "the count and the meter are drawn";
    EXPECT_GT(counted(flashlightPixels), 5000) << "the flashlight is drawn";
    size_t both = 0;
    for (size_t i = 0; i < hudPixels.size(); ++i)
        both += hudPixels[i] && flashlightPixels[i];
    EXPECT_EQ(both, 0u) << "pixels where the HUD is drawn over the flashlight";
}
