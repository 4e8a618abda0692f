// The player's flashlight in the game's first level, as a player meets it:
// picked up from its crate through the level's own interaction, it lights
// what the camera looks at, F switches it off again, and the flashlight in
// hand is drawn in its own colours.

#include "support/LevelScriptsSupport.h"
#include "support/ScreenSupport.h"

#include "core/level/TransformComponent.h"
#include "core/level/TransformOffsetComponent.h"
#include "core/message/MessageType.h"
#include "core/window/WindowSystem2.h"
#include "game/player/PlayerComponent.h"
#include "platform/gl/GfxDevice.h"
#include "render/components/LightComponent.h"
#include "render/device/GraphicsSystem2.h"
#include "render/scene/GraphicsComponent2.h"

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace frametest;

class CarriedFlashlightTest : public DrawnLevelTest {
protected:
    void SetUp() override {
        DrawnLevelTest::SetUp();
        if (HasFatalFailure())
            return;
        level = makeCurrent("Beta");
        ASSERT_TRUE(level.lookup());
        graphics = GraphicsSystem2::current();
        ASSERT_NE(graphics, nullptr);
    }

    template <class T>
    T* at(const char* path) {
        return checked_handle_cast<T>(get(level)->getDescendantByPath(str(path))).lookup().get();
    }

    // Stands the player at (x, 0, z) turned by `yaw` about the vertical
    // (0 looks along +z), the camera pitched down by `pitch`.
    void stand(float x, float z, float yaw, float pitch) {
        at<TransformComponent>("Player/transform")->setPosition(Vec4(x, 0, z, 1));
        at<TransformComponent>("Player/transform")->setOrientation(Quaternion::fromAxisAngle(Vec4(0, 1, 0, 0), yaw));
        at<TransformOffsetComponent>("Player/camera/parentFollower")
            ->setOrientationOffset(Quaternion::fromAxisAngle(Vec4(1, 0, 0, 0), pitch));
    }

    // A few frames of the level, each drawn; then the mean red of a square
    // of the screen around (fx, fy), in fractions of the window.
    void drawnFrames(int count = 3) {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(graphics->beginFrame().succeeded());
            frame(level);
            ASSERT_TRUE(graphics->endFrame().succeeded());
        }
    }
    int meanRed(float fx, float fy) {
        const auto it = graphics->getRenderTargets().find(str("screen"));
        WindowSystem2* window = getSystemDeref<WindowSystem2>();
        if (it == graphics->getRenderTargets().end() || !window) {
            ADD_FAILURE() << "no screen";
            return -1;
        }
        const int side = 16;
        const int x = int(fx * float(window->getWidth())) - side / 2;
        const int y = int(fy * float(window->getHeight())) - side / 2;
        const std::vector<uint8_t> px = graphics->getDevice()->readPixels(it->second.surf, x, y, side, side);
        int sum = 0;
        for (int i = 0; i < side * side; ++i)
            sum += px[size_t(i) * 4];
        return sum / (side * side);
    }

    // Takes the flashlight from its crate.
    void takeTheFlashlight() {
        stand(-1.5f, 2.5f, 0.0f, std::atan2(0.54f, 1.5f));
        frame(level);
        frame(level);
        KeyDownMessage.call(int64_t('E'));
        ASSERT_TRUE(at<PlayerComponent>("Player/player")->getHasFlashlight());
    }

    Handle<Coordinator> level;
    GraphicsSystem2* graphics = nullptr;
};

TEST_F(CarriedFlashlightTest, TheCarriedFlashlightLightsWhereThePlayerLooks) {
    // The flashlight on the crate at (-1.5, 1.06, 4.0), seen from 1.5 units.
    stand(-1.5f, 2.5f, 0.0f, std::atan2(0.54f, 1.5f));
    frame(level);
    frame(level);
    KeyDownMessage.call(int64_t('E'));
    PlayerComponent* player = at<PlayerComponent>("Player/player");
    ASSERT_TRUE(player->getHasFlashlight());
    LightComponent* light = at<LightComponent>("Player/camera/flashlight/flashlight/graphics2");
    ASSERT_NE(light, nullptr);

    // Facing the south wall 4 units away, level, out of every lamp's reach:
    // the beam's spot in the middle of the picture, the corners outside it.
    for (float yaw : {3.1415927f, 2.6f}) {
        SCOPED_TRACE(yaw);
        if (!player->isFlashlightOn())
            KeyDownMessage.call(int64_t('F'));
        stand(3.0f, -6.0f, yaw, 0.0f);
        drawnFrames();
        ASSERT_TRUE(light->getVisible());
        const int litMiddle = meanRed(0.5f, 0.5f);
        const int litCorner = meanRed(0.05f, 0.1f);

        KeyDownMessage.call(int64_t('F'));
        drawnFrames();
        EXPECT_FALSE(light->getVisible());
        const int darkMiddle = meanRed(0.5f, 0.5f);
        EXPECT_GT(litMiddle, darkMiddle + 40) << litMiddle << " against " << darkMiddle;
        EXPECT_NEAR(meanRed(0.05f, 0.1f), litCorner, 3);
    }
}

TEST_F(CarriedFlashlightTest, TheFlashlightInHandIsDrawnInItsOwnColours) {
    takeTheFlashlight();
    GraphicsComponent2* model = at<GraphicsComponent2>("Player/camera/flashlight/graphics2");
    ASSERT_NE(model, nullptr);
    // In the corridor, which no lamp lights: the model in the scene's
    // ambient light, which has no colour of its own.
    stand(16.0f, 7.0f, 1.5707963f, 0.0f);
    model->setVisible(false);
    drawnFrames();
    const std::vector<uint8_t> without = screenPicture();
    model->setVisible(true);
    drawnFrames();
    const std::vector<uint8_t> with = screenPicture();
    ASSERT_EQ(with.size(), without.size());

    // Its pixels are the ones that it changes: neutral greys, where the
    // crates' planks it was once drawn in are brown (blue under half the red).
    size_t covered = 0;
    long red = 0, blue = 0;
    for (size_t i = 0; i + 3 < with.size(); i += 4) {
        if (std::abs(with[i] - without[i]) + std::abs(with[i + 1] - without[i + 1]) +
                std::abs(with[i + 2] - without[i + 2]) <
            12)
            continue;
        ++covered;
        red += with[i];
        blue += with[i + 2];
    }
    ASSERT_GT(covered, with.size() / 4 / 100) << "the flashlight covers too little of the picture";
    EXPECT_GT(double(blue), 0.8 * double(red)) << blue << " against " << red;
}
