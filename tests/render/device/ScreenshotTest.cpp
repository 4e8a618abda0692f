// The back buffer written as a PNG file holds what was drawn.

#include "support/RenderTestSupport.h"

#include "render/device/ScreenshotSystem.h"

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

class ScreenshotTest : public rendertest::RenderTest {};

TEST_F(ScreenshotTest, TheBackBufferIsWrittenAsAPngFile) {
    ASSERT_TRUE(graphics->beginFrame().succeeded());
    ASSERT_TRUE(graphics->useRenderTargets(String()).succeeded());
    const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    // Clears the back buffer to orange, so the saved PNG's pixels should read near (255, 128, 0);
    // green 0.5 becomes 127 or 128 depending on rounding, hence the tolerance of one.
    device->clear(gfx::ClearColor, orange, 1.0f, 0);
    const std::string file = (root / "shot.png").string();
    ASSERT_TRUE(ScreenshotSystem::writeBackBuffer(String::copyFrom(file.c_str())));

    int w = 0, h = 0, n = 0;
    // Three channels are requested, so image[0..2] are the first pixel's red, green and blue
    // whatever the file stores.
    unsigned char* image = stbi_load(file.c_str(), &w, &h, &n, 3);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(w, Width);
    EXPECT_EQ(h, Height);
    EXPECT_EQ(int(image[0]), 255);
    EXPECT_NEAR(int(image[1]), 128, 1);
    EXPECT_EQ(int(image[2]), 0);
    stbi_image_free(image);

    // A folder that does not exist makes the write answer false.
    EXPECT_FALSE(ScreenshotSystem::writeBackBuffer("/nonexistent-folder/shot.png"_s));
}
