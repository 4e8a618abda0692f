// The font page made at build time: a 32-bit DDS of 16 x 8 cells whose glyphs
// stay inside the advance the width table gives them, so no glyph shows in a
// neighbour's quad, and whose printable characters all have ink.

#include "render/text/FontGlyphTable.h"
#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

uint32_t read32(const std::vector<uint8_t>& d, size_t at) {
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

TEST(FontPage, GlyphsStayInsideTheirAdvance) {
    std::ifstream in(std::string(gameTreeRoot()) + "/assets/textures/smartestfont.dds", std::ios::binary);
    ASSERT_TRUE(in) << "the build makes the page";
    const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(d.size(), 128u);
    ASSERT_EQ(std::memcmp(d.data(), "DDS ", 4), 0);
    const uint32_t height = read32(d, 12), width = read32(d, 16);
    EXPECT_EQ(width, height);
    EXPECT_EQ(width % 16, 0u);
    EXPECT_EQ(read32(d, 88), 32u);  // bits per texel
    ASSERT_EQ(d.size(), 128u + 4u * width * height);

    const uint32_t cellW = width / 16, cellH = height / 8;
    auto alpha = [&](uint32_t x, uint32_t y) { return d[128 + 4 * (y * width + x) + 3]; };
    for (unsigned code = 0; code < 128; ++code) {
        const uint32_t x0 = (code % 16) * cellW, y0 = (code / 16) * cellH;
        const uint32_t advance = fontglyphs::kWidths64[code] * cellW / 64;
        int inside = 0, outside = 0;
        for (uint32_t y = y0; y < y0 + cellH; ++y)
            for (uint32_t x = x0; x < x0 + cellW; ++x)
                (x - x0 < advance ? inside : outside) += alpha(x, y) > 0;
        EXPECT_EQ(outside, 0) << "code " << code;
        const bool printable = code > 32 && code < 127;
        EXPECT_EQ(inside > 0, printable) << "code " << code;
    }
}

}  // namespace
