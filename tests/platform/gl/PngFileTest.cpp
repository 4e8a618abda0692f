// Screenshots are opaque pictures of the window, whatever alpha the frame
// left in the back buffer.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/gl/PngFile.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

TEST(PngFileTest, ScreenshotsKeepColourAndDropAlpha) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("kivra-png-test-" + std::to_string(getpid()) + ".png")).string();
    // Two pixels: black where a screen pass left alpha 0, green at full alpha.
    const std::vector<uint8_t> rgba{0, 0, 0, 0, 0, 255, 0, 255};
    ASSERT_TRUE(gfx::writePng(path, 2, 1, rgba));
    int w = 0, h = 0, channels = 0;
    unsigned char* read = stbi_load(path.c_str(), &w, &h, &channels, 0);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(channels, 3);
    EXPECT_EQ(std::vector<uint8_t>(read, read + 6), (std::vector<uint8_t>{0, 0, 0, 0, 255, 0}));
    stbi_image_free(read);
    std::remove(path.c_str());
    EXPECT_FALSE(gfx::writePng(path, 2, 2, rgba));  // too few bytes
}
