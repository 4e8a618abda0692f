// Text layout: breaking into words and lines, block sizes, anchors and
// alignment, the glyph quads, and bytes outside the page.

#include "support/LevelTestSupport.h"

#include "core/memory/Allocators.h"
#include "render/text/FontAsset.h"
#include "render/text/FontAssetLoader.h"
#include "render/text/FontGlyphTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace leveltest;

namespace {

using TP = FontAsset::TextParameters;

class FontLayoutTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        font = construct<FontAsset>(defaultAllocationCategory);
        ASSERT_TRUE(font.lookup());
        extraRoots.push_back(up(font));
    }

    FontAsset::TextBlock layout(const std::string& s, TP params = TP()) {
        return get(font)->prepareTextBlock(String::copyFrom(s), params);
    }

    // Lowest and highest y of the glyph vertices of a block.
    static std::pair<float, float> yRange(const FontAsset::TextBlock& b) {
        float lo = 1e30f, hi = -1e30f;
        for (const FontAsset::GlyphVertex& v : b.vertices) {
            lo = std::min(lo, v.y);
            hi = std::max(hi, v.y);
        }
        return {lo, hi};
    }
    static float minX(const FontAsset::TextBlock& b) {
        float lo = 1e30f;
        for (const FontAsset::GlyphVertex& v : b.vertices)
            lo = std::min(lo, v.x);
        return lo;
    }

    Handle<FontAsset> font;
};

TEST_F(FontLayoutTest, BlockSizesFollowWordsSpacesAndLineFeeds) {
    struct Case {
        const char* text;
        TP params;
        size_t lines;  // height / lineHeight
        float width;
        int glyphs;
    };
    const Case cases[] = {
        {"", TP(), 0, 0.0f, 0},
        {"Hi", TP(), 1, 0.515625f, 2},    // (45 + 21) / 64 * 0.5
        {"  Hi", TP(), 1, 0.515625f, 2},  // leading spaces vanish
        {"ab cd", TP(), 1, 0.71875f + 0.5f + 0.609375f, 4},
        {"ab  \t cd", TP(), 1, 0.71875f + 0.5f + 0.609375f, 4},  // a run of blanks is one space
        {"ab cd", TP(1.0f, 1.0f), 2, 0.71875f, 4},               // wraps: 1.828125 is not < 1
        {"ab\n\ncd", TP(), 3, 0.71875f, 4},                      // middle line empty
        {"ab\n", TP(), 1, 0.71875f, 2},                          // a trailing line feed adds no line
        {"abcdefgh", TP(1.0f, 1.0f), 1, 2.6484375f, 8},          // too wide, never split
        {"Hi", TP(2.0f), 1, 1.03125f, 2},                        // lineHeight scales widths
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FontAsset::TextBlock b = layout(c.text, c.params);
        EXPECT_FLOAT_EQ(b.getHeight(), static_cast<float>(c.lines) * c.params.lineHeight);
        EXPECT_FLOAT_EQ(b.getWidth(), c.width);
        EXPECT_EQ(b.glyphCount, c.glyphs);
        EXPECT_EQ(b.vertices.size(), static_cast<size_t>(c.glyphs) * 6);
        EXPECT_EQ(b.empty(), c.glyphs == 0);
    }
}

TEST_F(FontLayoutTest, QuadsCarryPositionsAndPageCoordinates) {
    // "a b\nc": three glyphs in two lines, 18 vertices, in reading order.
    FontAsset::TextBlock b = layout("a b\nc");
    ASSERT_EQ(b.vertices.size(), 18u);
    // 'a' is code 97: column 1, row 6, 51/64 of a cell wide.
    const float wa = 51.0f / 64.0f * 0.5f;
    const FontAsset::GlyphVertex* a = &b.vertices[0];
    const float corners[6][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // Two lines under the bottom anchor: the top line's base is at 2.
        EXPECT_FLOAT_EQ(a[i].x, corners[i][0] * wa);
        EXPECT_FLOAT_EQ(a[i].y, 2.0f + corners[i][1]);
        EXPECT_FLOAT_EQ(a[i].z, 0.0f);
        EXPECT_FLOAT_EQ(a[i].u, (1.0f + corners[i][0] * 51.0f / 64.0f) * 0.0625f);
        EXPECT_FLOAT_EQ(a[i].v, (6.0f + 1.0f - corners[i][1]) * 0.125f);
    }
    // 'b' follows after the width of 'a' and one space; 'c' starts line 2.
    EXPECT_FLOAT_EQ(b.vertices[6].x, wa + 0.5f);
    EXPECT_FLOAT_EQ(b.vertices[6].y, 2.0f);
    EXPECT_FLOAT_EQ(b.vertices[12].x, 0.0f);
    EXPECT_FLOAT_EQ(b.vertices[12].y, 1.0f);
}

TEST_F(FontLayoutTest, AnchorsAndAlignmentPlaceTheBlock) {
    // Vertical anchors are taken at the height lineHeight.
    EXPECT_EQ(yRange(layout("Hi", TP(1.0f, 10.0f, FontAsset::ANCHOR_TOP))), std::make_pair(0.0f, 1.0f));
    EXPECT_EQ(yRange(layout("Hi", TP(1.0f, 10.0f, FontAsset::ANCHOR_BOTTOM))), std::make_pair(1.0f, 2.0f));
    EXPECT_EQ(yRange(layout("a\nb", TP(2.0f, 10.0f, FontAsset::ANCHOR_V_CENTER))), std::make_pair(0.0f, 4.0f));

    // Horizontal anchors shift by half the maximum width per step.
    EXPECT_FLOAT_EQ(minX(layout("Hi", TP(1.0f, 4.0f, FontAsset::ANCHOR_H_CENTER))), -2.0f);
    EXPECT_FLOAT_EQ(minX(layout("Hi", TP(1.0f, 4.0f, FontAsset::ANCHOR_RIGHT))), -4.0f);

    // Alignment places a line within maxWidth; justify is 1.5 times the free
    // width, with no stretching between words.
    const float t = 0.515625f;
    EXPECT_FLOAT_EQ(minX(layout("Hi", TP(1.0f, 4.0f, FontAsset::ALIGN_CENTER))), (4.0f - t) * 0.5f);
    EXPECT_FLOAT_EQ(minX(layout("Hi", TP(1.0f, 4.0f, FontAsset::ALIGN_RIGHT))), 4.0f - t);
    EXPECT_FLOAT_EQ(minX(layout("Hi", TP(1.0f, 4.0f, FontAsset::ALIGN_JUSTIFY))), 1.5f * (4.0f - t));
    EXPECT_FLOAT_EQ(minX(layout("Hi", TP(1.0f, 4.0f, FontAsset::ALIGN_CENTER | FontAsset::ANCHOR_H_CENTER))),
                    (4.0f - t) * 0.5f - 2.0f);
}

TEST_F(FontLayoutTest, BytesOutsideThePageDrawAndMeasureAsAQuestionMark) {
    // Every byte from 128 to 255 arrives as a negative char.
    for (int code = 128; code < 256; ++code) {
        const char c = static_cast<char>(code);
        EXPECT_FLOAT_EQ(get(font)->getGlyphWidth(c), 42.0f / 64.0f) << code;
    }
    std::string s = "A";
    s += static_cast<char>(0xE9);  // "é" in Latin-1
    s += static_cast<char>(0xFF);
    FontAsset::TextBlock b = layout(s);
    FontAsset::TextBlock q = layout("A??");
    ASSERT_EQ(b.vertices.size(), q.vertices.size());
    for (size_t i = 0; i < b.vertices.size(); ++i) {
        EXPECT_FLOAT_EQ(b.vertices[i].x, q.vertices[i].x);
        EXPECT_FLOAT_EQ(b.vertices[i].u, q.vertices[i].u);
        EXPECT_FLOAT_EQ(b.vertices[i].v, q.vertices[i].v);
        EXPECT_GE(b.vertices[i].u, 0.0f);
        EXPECT_LE(b.vertices[i].u, 1.0f);
        EXPECT_GE(b.vertices[i].v, 0.0f);
        EXPECT_LE(b.vertices[i].v, 1.0f);
    }
    EXPECT_FLOAT_EQ(b.getWidth(), q.getWidth());
}

TEST_F(FontLayoutTest, ReusedBlockKeepsNothingOfTheLastLayout) {
    FontAsset::TextBlock b;
    get(font)->layoutInto(str("a long first line\nand a second"), TP(), b);
    get(font)->layoutInto(str("ok"), TP(2.0f), b);
    FontAsset::TextBlock fresh = layout("ok", TP(2.0f));
    EXPECT_EQ(b.glyphCount, 2);
    EXPECT_FLOAT_EQ(b.getWidth(), fresh.getWidth());
    EXPECT_FLOAT_EQ(b.getHeight(), fresh.getHeight());
    ASSERT_EQ(b.vertices.size(), fresh.vertices.size());
    for (size_t i = 0; i < b.vertices.size(); ++i)
        EXPECT_FLOAT_EQ(b.vertices[i].x, fresh.vertices[i].x);
}

TEST_F(FontLayoutTest, LoaderNamesTheFontAndItsCells) {
    Handle<FontAssetLoader> loader = construct<FontAssetLoader>(defaultAllocationCategory);
    extraRoots.push_back(up(loader));
    LogCapture log;
    Handle<Asset> asset = get(loader)->startLoad(str("smartestfont"), ReflectorPtr(), 0);
    Handle<FontAsset> f = checked_handle_cast<FontAsset>(asset);
    ASSERT_TRUE(f.lookup());
    extraRoots.push_back(unchecked_handle_cast<Object>(asset));
    EXPECT_EQ(std::string(get(f)->getFontName().view()), "smartestfont");
    EXPECT_FLOAT_EQ(get(f)->getGlyphTexWidth(), 0.0625f);
    EXPECT_FLOAT_EQ(get(f)->getGlyphTexHeight(), 0.125f);
    EXPECT_EQ(get(f)->getGlyphsPerRow(), 16);
    EXPECT_EQ(get(f)->getGlyphsPerCol(), 8);
    EXPECT_EQ(get(f)->getStatus().getCode(), ErrorCode::ASSET_NOT_READY);
}

}  // namespace
