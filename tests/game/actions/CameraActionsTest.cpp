// The camera actions in the player's tree: head bob with its footsteps, the
// crouch's height curve and sound.

#include "support/PlayerActionTestSupport.h"

#include "game/actions/ActPlayerCrouch.h"
#include "game/actions/ActPlayerHeadbob.h"

#include <cmath>
#include <vector>

namespace gametest {
namespace {

class CameraActionsTest : public PlayerActionTest {
protected:
    void SetUp() override {
        PlayerActionTest::SetUp();
        listen();
        runTree(player, "PlayerTree");
    }
    Vec4 offset() { return get(cameraFollower)->getPositionOffset(); }
};

TEST_F(CameraActionsTest, HeadBobDipsAtTheSwayExtremesWithOneFootstepEach) {
    pc()->setHeadbobRate(10.0f);
    frame(0.01);
    ActPlayerHeadbob* bob = actionOf<ActPlayerHeadbob>(player);
    ASSERT_NE(bob, nullptr);
    keyDown(KEY_W);
    // The first 0.2 s of the walk hold still.
    frames(19, 0.01);
    EXPECT_EQ(offset(), eye);
    float lowest = eye.y, widest = 0.0f, swayAtLowest = 0.0f;
    int footsteps = 0, extremes = 0;
    bool atExtreme = false;
    for (int i = 0; i < 300; ++i) {
        frame(0.01);
        const Vec4 o = offset();
        const float sway = bob->getMotion().swayPercentage;
        if (o.y < lowest) {
            lowest = o.y;
            swayAtLowest = sway;
        }
        widest = std::max(widest, std::fabs(o.x));
        const bool extreme = std::fabs(sway) > 0.95f;
        extremes += extreme && !atExtreme;
        atExtreme = extreme;
        if (started(playerSound, "Footstep")) {
            ++footsteps;
            EXPECT_TRUE(extreme) << i;
        }
        EXPECT_EQ(o.z, eye.z);
    }
    // A dip of 0.1 and a sway of 0.05 at the gait factor 1, the lowest point
    // at an extreme of the sway, one footstep per extreme.
    EXPECT_NEAR(lowest, eye.y - 0.1f, 1e-3);
    EXPECT_NEAR(widest, 0.05f, 1e-3);
    EXPECT_GT(std::fabs(swayAtLowest), 0.95f);
    EXPECT_GE(extremes, 8);
    EXPECT_EQ(footsteps, extremes);
    // Standing, the camera comes back to where it was.
    keyUp(KEY_W);
    frames(300, 0.01);
    EXPECT_NEAR(offset().y, eye.y, 1e-6);
    EXPECT_EQ(offset().x, eye.x);
    EXPECT_EQ(bob->getMotion().swayPercentage, 0.0f);
    EXPECT_FALSE(started(playerSound, "Footstep"));
}

TEST_F(CameraActionsTest, GaitFactorFollowsTheKeys) {
    frame(0.01);
    ActPlayerHeadbob* bob = actionOf<ActPlayerHeadbob>(player);
    ASSERT_NE(bob, nullptr);
    struct Row {
        std::vector<int32_t> keys;
        bool crouch;
        float want;
    } rows[] = {
        {{KEY_W}, false, 1.0f},
        {{KEY_S}, false, 1.2f},
        {{KEY_A}, false, 1.2f},
        {{KEY_D, KEY_W}, false, 1.0f},
        {{KEY_W, KEY_S}, false, 0.0f},
        {{KEY_W, KEY_SHIFT}, false, 1.35f},
        {{KEY_S, KEY_SHIFT}, false, 1.2f * 1.35f},
        {{KEY_S}, true, 0.9f},
        {{KEY_A}, true, 0.9f},
    };
    for (const Row& row : rows) {
        if (row.crouch)
            keyDown(KEY_CTRL);
        for (int32_t k : row.keys)
            keyDown(k);
        frame(0.01);
        EXPECT_FLOAT_EQ(bob->getMultiplier(), row.want) << row.keys.size() << " " << row.crouch;
        for (int32_t k : row.keys)
            keyUp(k);
        if (row.crouch)
            keyDown(KEY_CTRL);
    }
    // The default rate of 0 moves nothing, however long the walk.
    keyDown(KEY_W);
    frames(100, 0.01);
    EXPECT_EQ(offset(), eye);
    EXPECT_FALSE(started(playerSound, "Footstep"));
}

TEST_F(CameraActionsTest, WithoutInputTheCameraHoldsItsBob) {
    pc()->setHeadbobRate(10.0f);
    keyDown(KEY_W);
    frames(40, 0.01);
    const Vec4 held = offset();
    EXPECT_NE(held, eye);
    pc()->setUseInput(false);
    keyUp(KEY_W);
    frames(50, 0.01);
    EXPECT_EQ(offset(), held);
}

TEST_F(CameraActionsTest, CrouchFollowsTheSineAndSoundsOnceAtTheMiddle) {
    frame(0.05);
    ActPlayerCrouch* crouch = actionOf<ActPlayerCrouch>(player);
    ASSERT_NE(crouch, nullptr);
    const float standing = 1.5707964f, low = 0.37699112f;
    keyDown(KEY_CTRL);
    ASSERT_TRUE(pc()->isCrouched());
    // Down at 2 radians per second: the height is the sine of the phase
    // before each step; "Crouch" when the phase has passed pi/4.
    std::vector<int> sounds;
    for (int k = 1; k <= 12; ++k) {
        frame(0.05);
        EXPECT_NEAR(offset().y, eye.y * std::sin(standing - 0.1f * float(k - 1)), 1e-5) << k;
        if (started(playerSound, "Crouch"))
            sounds.push_back(k);
    }
    EXPECT_TRUE(crouch->getStateChanged());
    frame(0.05);
    EXPECT_FALSE(crouch->getStateChanged());
    EXPECT_NEAR(offset().y, eye.y * std::sin(low), 1e-6);
    EXPECT_EQ(sounds, std::vector<int>{9});
    frames(3, 0.05);
    EXPECT_NEAR(offset().y, eye.y * std::sin(low), 1e-6);
    EXPECT_FALSE(started(playerSound, "Crouch"));

    // Up at 1.5 radians per second, to exactly the standing height.
    sounds.clear();
    keyDown(KEY_CTRL);
    int k = 0;
    while (crouch->getStateChanged() && k < 40) {
        frame(0.05);
        ++k;
        if (started(playerSound, "Crouch"))
            sounds.push_back(k);
    }
    EXPECT_EQ(k, 17);
    EXPECT_EQ(offset().y, eye.y);
    EXPECT_EQ(sounds, std::vector<int>{7});
    EXPECT_EQ(offset().x, eye.x);

    // A request while standing (its argument disagreeing with the player):
    // "Crouch" once, over one update later, still standing.
    PlayerComponent::PlayerCrouchMessage.call(true);
    frame(0.05);
    EXPECT_TRUE(started(playerSound, "Crouch"));
    EXPECT_TRUE(crouch->getStateChanged());
    frame(0.05);
    EXPECT_FALSE(crouch->getStateChanged());
    EXPECT_EQ(offset().y, eye.y);
    EXPECT_FALSE(started(playerSound, "Crouch"));
}

}  // namespace
}  // namespace gametest
