// What the player sees while leaning beside a wall in the level "Beta":
// the wall, never the void behind it.

#include "support/BetaLevelSupport.h"
#include "support/ScreenSupport.h"

#include "core/level/TransformComponent.h"
#include "core/level/TransformOffsetComponent.h"
#include "core/message/MessageType.h"
#include "core/window/WindowSystem2.h"
#include "render/device/GraphicsSystem2.h"

#include <cstdint>
#include <vector>

using namespace frametest;

namespace {

class LeanPictureTest : public BetaLevelTest<DrawnLevelTest> {
protected:
    // Frames of 1/20 s, each drawn.
    void drawnFrames(int count) {
        GraphicsSystem2* graphics = GraphicsSystem2::current();
        ASSERT_NE(graphics, nullptr);
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(graphics->beginFrame().succeeded());
            frame(level, 205);
            ASSERT_TRUE(graphics->endFrame().succeeded());
        }
    }
    // The black pixels of the last picture. The void behind a wall is the
    // cleared screen, black; so is the floor where no lamp reaches, whose
    // share of the picture changes little as the view rolls.
    static size_t blackPixels() {
        const std::vector<uint8_t> px = screenPicture();
        size_t black = 0;
        for (size_t i = 0; i + 3 < px.size(); i += 4)
            if (px[i] == 0 && px[i + 1] == 0 && px[i + 2] == 0)
                ++black;
        return black;
    }
};

TEST_F(LeanPictureTest, LeaningIntoTheWestWallShowsTheWallNotTheVoid) {
    // By the west wall, facing north, level, under the warm lamp.
    at<TransformComponent>("Player/transform")->setPosition(Vec4(-9.65f, 0, -4.0f, 1));
    at<TransformComponent>("Player/transform")->setOrientation(Quaternion());
    at<TransformOffsetComponent>("Player/camera/parentFollower")->setOrientationOffset(Quaternion());
    drawnFrames(3);
    const size_t upright = blackPixels();
    // Q leans west, into the wall. Through it, a quarter of the picture
    // would be the void.
    KeyDownMessage.call(int64_t('Q'));
    drawnFrames(20);
    const size_t leaning = blackPixels();
    KeyUpMessage.call(int64_t('Q'));
    WindowSystem2* window = getSystemDeref<WindowSystem2>();
    ASSERT_NE(window, nullptr);
    const size_t picture = size_t(window->getWidth()) * size_t(window->getHeight());
    EXPECT_LT(leaning, upright + picture / 50) << leaning << " black pixels against " << upright << " upright";
}

}  // namespace
