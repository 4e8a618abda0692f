// Screenshots are opaque pictures of the window, whatever alpha the frame
// left in the back buffer.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "platform/gl/PngFile.h"
#include "platform/os/PlatformFailure.h"
#include "support/FileSizeLimit.h"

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

// A screenshot that cannot be written whole (a file-size limit of 4 KB under
// a picture of some 12 KB, as on a full disk) leaves the one written before
// as it was, and nothing beside it.
TEST(PngFileTest, AScreenshotThatFailsPartWayKeepsTheOldOne) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kivra-png-fail-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "shot.png").string();
    auto bytesOf = [&path] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    ASSERT_TRUE(gfx::writePng(path, 1, 1, {10, 20, 30, 255}));
    const std::string oldBytes = bytesOf();
    // Noise, which does not compress.
    std::vector<uint8_t> noise(64 * 64 * 4);
    uint32_t state = 12345;
    for (uint8_t& byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = uint8_t(state >> 24);
    }
    EXPECT_EQ(inChildWithFileSizeLimit(4096,
                                       [&] {
                                           if (gfx::writePng(path, 64, 64, noise))
                                               return 1;
                                           return PlatformFailure::last() == "writing failed (File too large)" ? 0 : 2;
                                       }),
              0)
        << "1: it answered true; 2: it did not say why";
    const std::string after = bytesOf();
    EXPECT_EQ(after.size(), oldBytes.size());
    EXPECT_TRUE(after == oldBytes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    std::filesystem::remove_all(folder);
}
