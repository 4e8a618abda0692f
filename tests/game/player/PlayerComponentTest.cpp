#include "support/PlayerTestSupport.h"

#include "core/base/Logger.h"
#include "physics/bodies/PhysicsComponent.h"
#include "render/components/LightComponent.h"
#include "support/LogCapture.h"
#include "support/RecordingCall.h"

#include <numbers>

using namespace playertest;

namespace {

constexpr double kDt = 0.25;
constexpr float kPi = std::numbers::pi_v<float>;

enum Key : int {
    SHIFT = 16,
    CTRL = 17,
    SPACE = 32,
    A = 'A',
    D = 'D',
    E = 'E',
    F = 'F',
    R = 'R',
    S = 'S',
    W = 'W',
};

}  // namespace

class PlayerMovementTest : public PlayerTest {};

TEST_F(PlayerMovementTest, HeldKeysPushTheBodyHorizontallyWithTheRightDamping) {
    struct Case {
        std::vector<int> keys;
        bool crouch;
        Vec4 force;
        float damping;
    } cases[] = {
        {{W}, false, Vec4(0, 0, 7, 0), 0.2f},
        {{S}, false, Vec4(0, 0, -7, 0), 0.2f},
        {{W, S}, false, Vec4(0, 0, 0, 0), 0.01f},  // cancel out: standing still
        {{D}, false, Vec4(4.2f, 0, 0, 0), 0.2f},
        {{A}, false, Vec4(-4.2f, 0, 0, 0), 0.2f},
        {{D}, true, Vec4(2.1f, 0, 0, 0), 0.2f},
        {{W, SHIFT}, false, Vec4(0, 0, 24.5f, 0), 0.2f},  // sprint factor 3.5
        {{W, SHIFT}, true, Vec4(0, 0, 24.5f, 0), 0.2f},   // Shift first stands the player up
        {{}, false, Vec4(0, 0, 0, 0), 0.01f},
    };
    for (const Case& c : cases) {
        p()->setFatigue(0.0f);
        if (c.crouch != p()->isCrouched())
            keyDown(CTRL);
        ASSERT_EQ(p()->isCrouched(), c.crouch);
        for (int k : c.keys)
            keyDown(k);
        const Vec4 f = forceOfStep(kDt);
        EXPECT_NEAR(f.x, c.force.x, 1e-4f) << c.keys.size() << " keys, crouch " << c.crouch;
        EXPECT_NEAR(f.y, 0.0f, 1e-6f);
        EXPECT_NEAR(f.z, c.force.z, 1e-4f) << c.keys.size() << " keys, crouch " << c.crouch;
        EXPECT_FLOAT_EQ(b()->getDamping(), c.damping);
        for (int k : c.keys)
            keyUp(k);
    }
    // A key-up without its key-down clears only that key.
    keyDown(D);
    keyUp(W);
    EXPECT_TRUE(p()->checkMovement(PlayerComponent::MT_StrafeRight));
    EXPECT_FALSE(p()->checkMovement(PlayerComponent::MT_Up));
}

TEST_F(PlayerMovementTest, TheForceFollowsTheBodysYawAndStaysHorizontal) {
    // Turned a quarter to the right about y, then pitched: forward is +x,
    // and the pitch does not tilt the force, which keeps its magnitude.
    get(transform)->setOrientation(Quaternion::fromAxisAngle(Vec4(0, 1, 0, 0), kPi / 2));
    keyDown(W);
    Vec4 f = forceOfStep(kDt);
    EXPECT_NEAR(f.x, 7.0f, 1e-4f);
    EXPECT_NEAR(f.z, 0.0f, 1e-4f);
    get(transform)->setOrientation(Quaternion::fromAxisAngle(Vec4(1, 0, 0, 0), 0.5f));
    f = forceOfStep(kDt);
    EXPECT_NEAR(f.y, 0.0f, 1e-6f);
    EXPECT_NEAR(f.z, 7.0f, 1e-4f);
}

TEST_F(PlayerMovementTest, SprintBuildsFatigueAndRestRecoversIt) {
    keyDown(W);
    keyDown(SHIFT);
    EXPECT_TRUE(p()->isSprinting());
    EXPECT_TRUE(p()->isFatigued());  // a fresh player can still sprint
    // Eight quarter seconds: fatigue reaches the sprint length of 2 s.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(forceOfStep(kDt).z, 24.5f, 1e-4f) << i;
    EXPECT_DOUBLE_EQ(p()->getFatigue(), 2.0);
    EXPECT_FALSE(p()->isFatigued());
    // Exhausted: the key stays held, the factor drops to 0.6 * 3.5, and
    // the fatigue stays where it reached the limit.
    EXPECT_NEAR(forceOfStep(kDt).z, 7.0f * 2.1f, 1e-4f);
    EXPECT_TRUE(p()->checkMovement(PlayerComponent::MT_Sprint));
    EXPECT_DOUBLE_EQ(p()->getFatigue(), 2.0);

    // Shift alone adds no fatigue: walking on the spot recovers.
    keyUp(W);
    step(1.35);  // half of the 2.7 s recovery
    EXPECT_NEAR(p()->getFatigue(), 1.0, 1e-3);
    keyUp(SHIFT);
    step(1.35);
    EXPECT_NEAR(p()->getFatigue(), 0.0, 1e-3);
    step(kDt);
    EXPECT_EQ(p()->getFatigue(), 0.0);

    // The key is accepted only with a quarter second of sprint left.
    struct Case {
        float fatigue;
        bool accepted;
    } cases[] = {{1.8f, false}, {1.75f, true}, {0.0f, true}};
    for (const Case& c : cases) {
        p()->setFatigue(c.fatigue);
        keyDown(SHIFT);
        EXPECT_EQ(p()->checkMovement(PlayerComponent::MT_Sprint), c.accepted) << c.fatigue;
        keyUp(SHIFT);
    }
}

TEST_F(PlayerMovementTest, CtrlTogglesTheCrouchUnlessSprintingAndShiftStandsUp) {
    keyDown(CTRL);
    keyUp(CTRL);
    EXPECT_TRUE(p()->isCrouched());
    keyDown(CTRL);
    EXPECT_FALSE(p()->isCrouched());
    keyDown(CTRL);
    EXPECT_EQ(sentNames(),
              (std::vector<std::string>{"PlayerCrouchMessage(1)", "PlayerCrouchMessage(0)", "PlayerCrouchMessage(1)"}));
    sent.clear();
    // Shift stands the player up even when the sprint is refused.
    p()->setFatigue(1.9f);
    keyDown(SHIFT);
    EXPECT_FALSE(p()->isCrouched());
    EXPECT_FALSE(p()->checkMovement(PlayerComponent::MT_Sprint));
    EXPECT_EQ(sentNames(), (std::vector<std::string>{"PlayerCrouchMessage(0)"}));
    keyUp(SHIFT);
    // With the sprint key held Ctrl does nothing and sends nothing.
    sent.clear();
    p()->setFatigue(0.0f);
    keyDown(SHIFT);
    keyDown(CTRL);
    EXPECT_FALSE(p()->isCrouched());
    EXPECT_TRUE(sent.empty());
}

TEST_F(PlayerMovementTest, MouseYawsTheBodyAndPitchesTheCameraWithinAQuarterTurn) {
    mouseMove(0.05f, 0.0f);
    mouseMove(0.05f, 0.025f);  // movement adds up between frames
    EXPECT_FLOAT_EQ(p()->getMouseMoveX(), 0.1f);
    step(kDt);
    EXPECT_EQ(p()->getMouseMoveX(), 0.0f);
    EXPECT_EQ(p()->getMouseMoveY(), 0.0f);
    // Yaw: q = normalise(1 + 0.5 * (0, 0, 1.2, 0)) about world y.
    const Quaternion yaw = get(transform)->getOrientation();
    const float n = std::sqrt(1.0f + 0.36f);
    EXPECT_NEAR(yaw.r, 1.0f / n, 1e-5f);
    EXPECT_NEAR(yaw.j, 0.6f / n, 1e-5f);
    EXPECT_NEAR(yaw.i, 0.0f, 1e-6f);
    EXPECT_NEAR(b()->getNetTorque().y, 0.1f, 1e-6f);
    // Pitch: 0.025 * 12 = 0.3 rad about the camera's x axis.
    Quaternion pitch = get(follower)->getOrientationOffset();
    EXPECT_NEAR(pitch.r, std::cos(0.15f), 1e-6f);
    EXPECT_NEAR(pitch.i, std::sin(0.15f), 1e-6f);
    EXPECT_FLOAT_EQ(p()->getRotationLimiter(), 0.3f);
    // The camera follows: its orientation is the body's yaw, then the pitch.
    const Quaternion cam = get(cameraTransform)->getOrientation();
    const Quaternion expected = yaw * pitch;
    EXPECT_NEAR(cam.r, expected.r, 1e-5f);
    EXPECT_NEAR(cam.i, expected.i, 1e-5f);
    EXPECT_NEAR(get(cameraTransform)->getPosition().y, kEye, 1e-6f);

    // Beyond straight up: the limiter holds pi/2 and the camera stops 1e-6
    // rad short of it; further movement up turns it back by 1e-6 each time.
    mouseMove(0.0f, 0.2f);
    step(kDt);
    EXPECT_FLOAT_EQ(p()->getRotationLimiter(), kPi / 2);
    pitch = get(follower)->getOrientationOffset();
    EXPECT_NEAR(2.0f * std::atan2(pitch.i, pitch.r), kPi / 2, 1e-5f);
    mouseMove(0.0f, 0.1f);
    step(kDt);
    EXPECT_FLOAT_EQ(p()->getRotationLimiter(), kPi / 2);
    // Back down works at once.
    mouseMove(0.0f, -0.05f);
    step(kDt);
    EXPECT_NEAR(p()->getRotationLimiter(), kPi / 2 - 0.6f, 1e-6f);
    pitch = get(follower)->getOrientationOffset();
    EXPECT_NEAR(2.0f * std::atan2(pitch.i, pitch.r), kPi / 2 - 0.6f, 1e-4f);
}

TEST_F(PlayerMovementTest, WithoutInputTheBodyGetsNothingButKeysStillCount) {
    b()->setVelocity(Vec4(1, 0, 2, 0));
    p()->setUseInput(false);
    EXPECT_EQ(b()->getVelocity().z, 0.0f);
    keyDown(W);
    mouseMove(0.1f, 0.1f);
    EXPECT_EQ(forceOfStep(kDt).z, 0.0f);
    EXPECT_TRUE(p()->checkMovement(PlayerComponent::MT_Up));
    EXPECT_FLOAT_EQ(p()->getMouseMoveX(), 0.1f);  // gathered, not consumed
    p()->setUseInput(true);                       // drops it
    EXPECT_EQ(p()->getMouseMoveX(), 0.0f);
    EXPECT_NEAR(forceOfStep(kDt).z, 7.0f, 1e-4f);
}

TEST_F(PlayerMovementTest, AnInvalidMovementTypeIsReported) {
    LogCapture log;
    EXPECT_FALSE(p()->checkMovement(PlayerComponent::MT_NumDirections));
    EXPECT_FALSE(p()->checkMovement(static_cast<PlayerComponent::MovementType>(-1)));
    EXPECT_TRUE(log.contains("Invalid movement type requested!"));
    EXPECT_EQ(assertionBoxes().size(), 2u);
}

// ---- flashlight, batteries, sanity --------------------------------------------------

class PlayerFlashlightTest : public PlayerTest {
protected:
    // A flashlight lying in the map: a body, a volume that can be
    // interacted with, and its light in the child "flashlight".
    Handle<Entity> flashlightItem(const char* name, Vec4 position) {
        Placed item = placed(name, position, Vec4(1, 1, 1, 0), up(mapRoot));
        Handle<PhysicsComponent> itemBody = add<PhysicsComponent>(item.entity, "physics");
        get(itemBody)->onLoadComplete();
        Handle<BoundingVolume> v = add<BoundingVolume>(item.entity, "boundingVolume");
        get(v)->setVolumeType(BV_BOX);
        get(v)->setHitBox(Vec4(0.3f, 0.3f, 0.3f, 0));
        Handle<Entity> lamp = entity("flashlight", up(item.entity));
        add<TransformComponent>(lamp, "transform");
        get(add<LightComponent>(lamp, "graphics2"))->setCastShadows(false);
        return item.entity;
    }
    Handle<PhysicsComponent> bodyOf(Handle<Entity> e) {
        return checked_handle_cast<PhysicsComponent>(get(e)->getComponent(str("physics")));
    }
    void pickUp() {
        p()->pickupFlashlight(bodyOf(flashlightItem("Torch", Vec4(0, 0.5f, 3, 1))));
        sent.clear();
    }
};

TEST_F(PlayerFlashlightTest, PickingUpTheFlashlightHangsItFromTheCameraWithAFullBattery) {
    Handle<Entity> torch = flashlightItem("Torch", Vec4(0, 0.5f, 3, 1));
    Handle<PhysicsComponent> torchBody = bodyOf(torch);
    p()->pickupFlashlight(torchBody);
    EXPECT_TRUE(p()->getHasFlashlight());
    EXPECT_TRUE(p()->isFlashlightOn());
    EXPECT_EQ(p()->getCurrBatteryTimeLeft(), 120.0);
    Entity* e = get(torch);
    EXPECT_STREQ(e->getName().toCString(), "flashlight");
    EXPECT_EQ(e->getParent(), up(camera));
    TransformOffsetComponent* f =
        get(checked_handle_cast<TransformOffsetComponent>(e->getComponent(str("parentFollower"))));
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f->getPositionOffset().x, 0.15f);
    EXPECT_FLOAT_EQ(f->getPositionOffset().y, -0.1f);
    EXPECT_FLOAT_EQ(f->getPositionOffset().z, 0.25f);
    EXPECT_TRUE(get(torchBody)->isDying());
    EXPECT_EQ(get(checked_handle_cast<BoundingVolume>(e->getComponent(str("boundingVolume"))))->getVolumeType(),
              BV_NONE);
    EXPECT_TRUE(get(checked_handle_cast<LightComponent>(e->getDescendantByPath(str("flashlight/graphics2"))))
                    ->getCastShadows());
    EXPECT_EQ(sentNames(), (std::vector<std::string>{"DisplayHUDMessage"}));  // no FlashlightOn

    // A second flashlight is left alone.
    sent.clear();
    Handle<Entity> other = flashlightItem("Torch2", Vec4(2, 0.5f, 3, 1));
    p()->pickupFlashlight(bodyOf(other));
    EXPECT_STREQ(get(other)->getName().toCString(), "Torch2");
    EXPECT_FALSE(get(bodyOf(other))->isDying());
    EXPECT_TRUE(sent.empty());

    // The next frame burns the battery.
    step(kDt);
    EXPECT_DOUBLE_EQ(p()->getCurrBatteryTimeLeft(), 120.0 - kDt);
}

TEST_F(PlayerFlashlightTest, FSwitchesTheLightAndOnlyABurningLightUsesItsBattery) {
    keyDown(F);  // no flashlight: nothing
    EXPECT_FALSE(p()->isFlashlightOn());
    EXPECT_TRUE(sent.empty());
    pickUp();
    step(10.0);
    EXPECT_DOUBLE_EQ(p()->getCurrBatteryTimeLeft(), 110.0);
    keyDown(F);
    EXPECT_FALSE(p()->isFlashlightOn());
    EXPECT_EQ(sentNames(), (std::vector<std::string>{"FlashlightOn(0)", "DisplayHUDMessage"}));
    step(10.0);
    EXPECT_DOUBLE_EQ(p()->getCurrBatteryTimeLeft(), 110.0);
}

TEST_F(PlayerFlashlightTest, RLoadsASpareWhichTopsUpTheChargeInHalfASecond) {
    pickUp();
    p()->setBatteries(2);
    step(20.0);  // 100 s left
    keyDown(R);
    keyDown(R);  // the second press finds the loading under way
    EXPECT_EQ(p()->getBatteries(), 1u);
    EXPECT_TRUE(p()->isCharging());
    EXPECT_EQ(batteryCountText(), "x 1");
    EXPECT_EQ(sentNames(), (std::vector<std::string>{"DisplayHUDMessage", "DisplayHUDMessage"}));
    // Loading does not burn; 0.125 s loads a quarter battery (30 s).
    step(0.125);
    EXPECT_DOUBLE_EQ(p()->getCurrBatteryTimeLeft(), 130.0);  // one step past full
    step(0.125);
    EXPECT_FALSE(p()->isCharging());
    EXPECT_DOUBLE_EQ(p()->getCurrBatteryTimeLeft(), 120.0);
    step(1.0);
    EXPECT_DOUBLE_EQ(p()->getCurrBatteryTimeLeft(), 119.0);
}

TEST_F(PlayerFlashlightTest, AnEmptyBatteryLoadsASpareInTheSameFrameOrLeavesTheLightOff) {
    pickUp();
    p()->setBatteries(2);
    step(120.0);  // burnt down to 0
    EXPECT_EQ(p()->getCurrBatteryTimeLeft(), 0.0);
    EXPECT_TRUE(p()->isFlashlightOn());
    step(kDt);  // found empty: off, a spare loaded, on again
    EXPECT_TRUE(p()->isFlashlightOn());
    EXPECT_TRUE(p()->isCharging());
    EXPECT_EQ(p()->getBatteries(), 1u);
    EXPECT_EQ(batteryCountText(), "x 1");
    EXPECT_EQ(sentNames(), (std::vector<std::string>{"FlashlightOn(1)", "DisplayHUDMessage"}));

    // Without spares the light stays off; F can switch it on, the next step
    // switches it off again at once.
    p()->setBatteries(0);
    step(0.5);
    step(0.5);
    step(120.0);
    step(kDt);
    EXPECT_FALSE(p()->isFlashlightOn());
    keyDown(F);
    EXPECT_TRUE(p()->isFlashlightOn());
    step(kDt);
    EXPECT_FALSE(p()->isFlashlightOn());
    EXPECT_EQ(p()->getCurrBatteryTimeLeft(), 0.0);
}

TEST_F(PlayerFlashlightTest, RWithoutASpareOrFlashlightOnlyShowsTheHud) {
    p()->setBatteries(1);
    keyDown(R);  // no flashlight
    EXPECT_EQ(p()->getBatteries(), 1u);
    EXPECT_FALSE(p()->isCharging());
    pickUp();
    p()->setBatteries(0);
    keyDown(R);
    EXPECT_FALSE(p()->isCharging());
    EXPECT_EQ(sentNames(), (std::vector<std::string>{"DisplayHUDMessage"}));
    // R while the light is off loads and switches it on.
    keyDown(F);
    p()->setBatteries(1);
    sent.clear();
    keyDown(R);
    EXPECT_TRUE(p()->isFlashlightOn());
    EXPECT_EQ(sentNames(), (std::vector<std::string>{"FlashlightOn(1)", "DisplayHUDMessage"}));
}

TEST_F(PlayerFlashlightTest, SanityCurveAndItsEffectsOnTheFieldOfView) {
    // The curve at its ends and inside.
    p()->setAudioSanity(100.0f);
    EXPECT_EQ(p()->getSanityValue(0.2f, 0.7f, 60.0f, 95.0f), 1.0f);
    p()->setAudioSanity(50.0f);
    EXPECT_EQ(p()->getSanityValue(0.2f, 0.7f, 60.0f, 95.0f), 0.0f);
    p()->setAudioSanity(70.0f);
    EXPECT_NEAR(p()->getSanityValue(0.15f, 0.8f, 40.0f, 80.0f), 0.7968f, 1e-4f);
    p()->setAudioSanity(77.5f);
    EXPECT_NEAR(p()->getSanityValue(0.2f, 0.7f, 60.0f, 95.0f), 0.5222f, 1e-4f);
    // An empty range is a step.
    EXPECT_EQ(p()->getSanityValue(0.2f, 0.7f, 77.5f, 77.5f), 1.0f);
    EXPECT_EQ(p()->getSanityValue(0.2f, 0.7f, 80.0f, 80.0f), 0.0f);

    const float deg = kPi / 180.0f;
    struct Case {
        float sanity;
        float fovDegrees;  // < 0: left as it was
    } cases[] = {{77.5f, 56.94f}, {70.0f, 63.49f}, {60.0f, -1}, {95.0f, -1}, {80.0f, 54.763f}, {100.0f, -1}};
    for (const Case& c : cases) {
        get(viewer)->setVerticalFieldOfViewAngle(kPi / 4);
        p()->setAudioSanity(c.sanity);
        p()->updateSanity(0.0);
        const float expected = c.fovDegrees < 0 ? 45.0f : c.fovDegrees;
        EXPECT_NEAR(get(viewer)->getVerticalFieldOfViewAngle() / deg, expected, 0.01f) << c.sanity;
    }
}

TEST_F(PlayerFlashlightTest, LightAndTheFlashlightRaiseSanityAndACreatureLowersIt) {
    struct Case {
        bool lightOn;
        bool blob;
        float light;
        float from;
        float to;  // after one second
    } cases[] = {
        {true, false, 0.0f, 100.0f, 100.0f},  // clamped
        {false, true, 0.0f, 90.0f, 86.0f},   {true, true, 0.0f, 90.0f, 86.9f}, {false, false, 2.0f, 50.0f, 51.0f},
        {true, false, 0.0f, 99.9f, 100.0f},  {false, true, 0.0f, 2.0f, 0.0f},
    };
    pickUp();
    for (const Case& c : cases) {
        if (p()->isFlashlightOn() != c.lightOn)
            p()->setFlashlightOn(c.lightOn);
        p()->setBlobColliding(c.blob);
        p()->setLightSanityInfluence(c.light);
        p()->setAudioSanity(c.from);
        p()->updateSanity(1.0);
        EXPECT_NEAR(p()->getAudioSanity(), c.to, 1e-4f) << c.from;
        EXPECT_EQ(p()->getLightSanityInfluence(), 0.0f);
    }
    // Exposure gathered before the pick-up waits for the first update; the
    // light volumes add to it through the receiver interface.
    LightExposureReceiver* receiver = p();
    receiver->addLightSanityInfluence(1.0f);
    receiver->addLightSanityInfluence(1.0f);
    EXPECT_EQ(p()->getLightSanityInfluence(), 2.0f);
}

// ---- interaction ------------------------------------------------------------------

class PlayerInteractionTest : public PlayerTest {
protected:
    // A box of 0.4 in the map, `distance` in front of the eye.
    Handle<BoundingVolume> boxAhead(const char* name, float distance, bool interactive) {
        Placed item = placed(name, Vec4(0, kEye, distance, 1), Vec4(1, 1, 1, 0), up(mapRoot));
        Handle<BoundingVolume> v = add<BoundingVolume>(item.entity, "boundingVolume");
        get(v)->setVolumeType(BV_BOX);
        get(v)->setHitBox(Vec4(0.4f, 0.4f, 0.4f, 0));
        if (interactive)
            get(v)->setInteractFunc(ReflectorPtr(&recorder));
        get(v)->doFrame();  // enters the grid
        return v;
    }

    void SetUp() override {
        PlayerTest::SetUp();
        recorder.sink = &calls;
    }

    // An interaction function.
    RecordingCall<std::vector<Variant>> recorder{"CallRecorder"_s, 2};
    std::vector<std::vector<Variant>> calls;
};

TEST_F(PlayerInteractionTest, TheRayFindsTheNearestInteractiveVolumeWithinReach) {
    step(kDt);
    EXPECT_FALSE(p()->getInteractor().isValid());
    EXPECT_EQ(reticleTexture(), "reticle.dds");

    // The ray runs from 0.5 to 2.5 in front of the eye (half the player
    // volume's depth, then 2 units); only interactive volumes count.
    Handle<BoundingVolume> far = boxAhead("Far", 2.8f, true);
    step(kDt);
    EXPECT_FALSE(p()->getInteractor().isValid());
    Handle<BoundingVolume> target = boxAhead("Target", 1.5f, true);
    Handle<BoundingVolume> blocker = boxAhead("Blocker", 1.0f, false);
    step(kDt);
    EXPECT_EQ(p()->getInteractor(), target);
    EXPECT_EQ(reticleTexture(), "reticleObject.dds");

    // Turned away, nothing is under the reticle.
    get(transform)->setOrientation(Quaternion::fromAxisAngle(Vec4(0, 1, 0, 0), kPi / 2));
    get(follower)->doFrame();
    step(kDt);
    EXPECT_FALSE(p()->getInteractor().isValid());
    EXPECT_EQ(reticleTexture(), "reticle.dds");
    (void)far;
    (void)blocker;
}

TEST_F(PlayerInteractionTest, WithoutAMapThereIsNothingToInteractWithAndNothingIsReported) {
    get(mapRoot)->murder();
    cremateDeadObjects();
    {
        LogCapture log;
        for (int i = 0; i < 3; ++i)
            step(kDt);
        EXPECT_FALSE(p()->getInteractor().isValid());
        EXPECT_EQ(reticleTexture(), "reticle.dds");
        for (const LogCapture::Line& line : log.lines)
            EXPECT_GT(line.level, Logger_::I_ERROR) << line.message;
        EXPECT_TRUE(assertionBoxes().empty());
    }
    // A map loaded later is used from the next frame on.
    mapRoot = map("Later", 40.0f, 2.0f);
    Handle<BoundingVolume> target = boxAhead("Target", 1.5f, true);
    step(kDt);
    EXPECT_EQ(p()->getInteractor(), target);
    EXPECT_EQ(reticleTexture(), "reticleObject.dds");
}

TEST_F(PlayerInteractionTest, SpaceEAndClicksCallTheVolumesFunctionWithPlayerAndEntity) {
    keyDown(SPACE);  // nothing under the reticle
    EXPECT_TRUE(calls.empty());
    Handle<BoundingVolume> target = boxAhead("Target", 1.5f, true);
    step(kDt);
    keyDown(SPACE);
    keyDown(E);
    click();
    ASSERT_EQ(calls.size(), 3u);
    for (const std::vector<Variant>& call : calls) {
        ASSERT_EQ(call.size(), 2u);
        EXPECT_EQ(call[0].get<Handle<Object>>().value, up(playerHandle));
        EXPECT_EQ(call[1].get<Handle<Object>>().value, get(target)->getParent());
    }
    // A volume that died since the last frame is not called.
    get(get(target)->getParent())->murder();
    cremateDeadObjects();
    keyDown(E);
    EXPECT_EQ(calls.size(), 3u);
}
