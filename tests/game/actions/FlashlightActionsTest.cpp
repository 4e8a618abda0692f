// The flashlight's actions in its "Flashlight" tree: the light follows the
// player's switch and goes out with the battery; the held equipment bobs a
// tenth of the camera's bob.

#include "support/PlayerActionTestSupport.h"

#include "game/actions/ActEquipmentBob.h"
#include "game/actions/ActFlashlightFlicker.h"
#include "game/actions/ActFlashlightOn.h"
#include "game/actions/ActPlayerHeadbob.h"
#include "physics/bodies/PlayerPhysics.h"

#include <cmath>

namespace gametest {
namespace {

class FlashlightActionsTest : public PlayerActionTest {
protected:
    void SetUp() override {
        PlayerActionTest::SetUp();
        listen();
        makeFlashlight();
    }
};

TEST_F(FlashlightActionsTest, TheLightFollowsThePlayersSwitch) {
    // Before the pick-up the switch reaches nobody: not subscribed yet.
    frame(0.1);
    FlashlightOn.call(true);
    EXPECT_FALSE(started(lampSound, "FlashlightOn"));
    pickUp();
    ASSERT_TRUE(pc()->getHasFlashlight());
    frame(0.1);
    EXPECT_FALSE(get(light)->getVisible());  // nothing told it yet
    keyDown(KEY_F);                          // off
    EXPECT_TRUE(started(lampSound, "FlashlightOff"));
    frame(0.1);
    EXPECT_FALSE(get(light)->getVisible());
    keyDown(KEY_F);  // on
    EXPECT_TRUE(started(lampSound, "FlashlightOn"));
    EXPECT_FALSE(get(light)->getVisible());  // at the next update
    frame(0.1);
    EXPECT_TRUE(get(light)->getVisible());
    // Two switches between updates: both sound, the light takes the
    // player's state once.
    keyDown(KEY_F);
    keyDown(KEY_F);
    EXPECT_TRUE(started(lampSound, "FlashlightOff"));
    EXPECT_TRUE(started(lampSound, "FlashlightOn"));
    frame(0.1);
    EXPECT_TRUE(get(light)->getVisible());
}

TEST_F(FlashlightActionsTest, AnEmptyBatteryKeepsTheLightOff) {
    pc()->setBatteryLifetime(0.3);
    pickUp();
    frame(0.1);
    keyDown(KEY_F);
    keyDown(KEY_F);  // on again, through a message
    frame(0.1);
    EXPECT_TRUE(get(light)->getVisible());
    // The charge burns down; at empty the light is forced off.
    frames(4, 0.1);
    EXPECT_LE(pc()->getCurrBatteryTimeLeft(), 0.0);
    EXPECT_FALSE(get(light)->getVisible());
    // Switching on with no charge: the sound, and the light stays off.
    keyDown(KEY_F);
    EXPECT_TRUE(started(lampSound, "FlashlightOn"));
    frames(2, 0.1);
    EXPECT_FALSE(get(light)->getVisible());
}

TEST_F(FlashlightActionsTest, AWaitingSwitchIsAppliedOnceChargeIsBack) {
    // The action run by hand, before the pick-up: no charge yet.
    Handle<ActFlashlightOn> act = construct<ActFlashlightOn>(defaultAllocationCategory);
    get(act)->setParent(up(lamp));
    get(light)->setVisible(true);
    EXPECT_EQ(get(act)->update(0.1), AS_InProgress);
    EXPECT_FALSE(get(light)->getVisible());
    FlashlightOn.call(true);
    EXPECT_TRUE(started(lampSound, "FlashlightOn"));
    EXPECT_EQ(get(act)->update(0.1), AS_InProgress);
    EXPECT_FALSE(get(light)->getVisible());
    EXPECT_TRUE(get(act)->getStateChanged());
    // The pick-up brings a full battery and the player's light on: the
    // waiting switch takes it, with no new message.
    pickUp();
    EXPECT_EQ(get(act)->update(0.1), AS_InProgress);
    EXPECT_TRUE(get(light)->getVisible());
    EXPECT_FALSE(get(act)->getStateChanged());
    // Without a light on its entity the action reports it.
    get(light)->murder();
    cremateDeadObjects();
    EXPECT_EQ(get(act)->update(0.1), AS_InvalidHandle);
}

TEST_F(FlashlightActionsTest, TheEquipmentBobsATenthOfTheCamera) {
    runTree(player, "PlayerTree");
    pc()->setHeadbobRate(10.0f);
    pickUp();
    frame(0.01);
    TransformOffsetComponent* holder = holderFollower();
    ASSERT_NE(holder, nullptr);
    const Vec4 held = holder->getPositionOffset();
    keyDown(KEY_W);
    keyDown(KEY_SHIFT);
    float deepest = 0.0f;
    for (int i = 0; i < 200; ++i) {
        frame(0.01);
        const Vec4 cam = get(cameraFollower)->getPositionOffset() - eye;
        const Vec4 eq = holder->getPositionOffset() - held;
        EXPECT_NEAR(eq.x, cam.x / 10.0f, 1e-6) << i;
        EXPECT_NEAR(eq.y, cam.y / 10.0f, 1e-6) << i;
        deepest = std::min(deepest, cam.y);
    }
    // Sprinting: a dip of 0.1 * 1.35.
    EXPECT_NEAR(deepest, -0.135f, 2e-3);
    // The equipment has no footsteps.
    EXPECT_FALSE(started(lampSound, "Footstep"));
    // After a reset the equipment waits 0.2 s of walking again; the camera
    // does not.
    ActEquipmentBob* equipment = actionOf<ActEquipmentBob>(lamp);
    ActPlayerHeadbob* bob = actionOf<ActPlayerHeadbob>(player);
    ASSERT_TRUE(equipment && bob);
    equipment->reset();
    bob->reset();
    const Vec4 eqBefore = holder->getPositionOffset();
    const Vec4 camBefore = get(cameraFollower)->getPositionOffset();
    frame(0.01);
    EXPECT_EQ(holder->getPositionOffset(), eqBefore);
    EXPECT_NE(get(cameraFollower)->getPositionOffset(), camBefore);
}

TEST_F(FlashlightActionsTest, TheFlickerWaitsForThePlayersBody) {
    Handle<ActFlashlightFlicker> act = construct<ActFlashlightFlicker>(defaultAllocationCategory);
    get(act)->setParent(up(lamp));
    // The player is found in one update that does nothing else; its body is
    // needed from then on.
    EXPECT_EQ(get(act)->update(0.1), AS_InProgress);
    EXPECT_EQ(get(act)->update(0.1), AS_InvalidHandle);
    add<PlayerPhysics>(player, "physics");
    // A body without the flashlight: idle, no time counted.
    EXPECT_EQ(get(act)->update(0.1), AS_InProgress);
    EXPECT_EQ(get(act)->getElapsedTime(), 0.0);
    // Nothing is subscribed to its message handler; called, it does nothing.
    get(act)->handleAmmoMessage(ReflectorPtr(&FlashlightOn), 3);
    EXPECT_FALSE(get(light)->getVisible());
}

}  // namespace
}  // namespace gametest
