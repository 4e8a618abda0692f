// The font page tool's reading of TrueType fonts: every packaged font is
// drawn; damaged copies of one are refused with a reason before the TrueType
// reader sees them, never read past their end.

#include "fontpage/FontFileCheck.h"
#include "fontpage/FontPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::filesystem::path> fontsIn(const char* folder) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ".ttf")
            out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(FontPageTest, EveryPackagedFontIsDrawn) {
    const std::vector<std::filesystem::path> fonts = fontsIn(KIVRA_FONT_DIR);
    ASSERT_FALSE(fonts.empty());
    for (const auto& path : fonts) {
        SCOPED_TRACE(path.string());
        std::vector<uint8_t> alpha;
        std::string why;
        ASSERT_TRUE(FontPage::draw(readAll(path), 128, alpha, &why)) << why;
        EXPECT_GT(std::count_if(alpha.begin(), alpha.end(), [](uint8_t a) { return a > 0; }), 1000);
    }
}

TEST(FontPageTest, DamagedFontsAreRefusedWithAReason) {
    // The damage that reaches what the page draws; the other copies may be
    // drawn, but none is read past its end.
    const std::set<std::string> refused = {
        "cut-0.01",       "cut-0.25",    "cut-0.5",     "cut-directory", "table-count",  "offset-glyf",
        "offset-loca",    "offset-cmap", "length-glyf", "length-hmtx",   "short-head",   "short-hhea",
        "short-loca",     "short-maxp",  "loca-format", "metrics-none",  "metrics-many", "glyphs-many",
        "ascent-descent", "cmap-count",  "loca-36",     "contours-36",   "points-36",    "composite-36"};
    std::set<std::string> seen;
    for (const auto& path : fontsIn(KIVRA_DAMAGED_FONTS)) {
        const std::string name = path.stem().string();
        SCOPED_TRACE(name);
        std::vector<uint8_t> alpha;
        std::string why;
        const bool drawn = FontPage::draw(readAll(path), 64, alpha, &why);
        EXPECT_TRUE(drawn || !why.empty());
        if (refused.count(name)) {
            seen.insert(name);
            EXPECT_FALSE(drawn);
        }
    }
    EXPECT_EQ(seen, refused);
    std::string why;
    EXPECT_FALSE(FontFileCheck::check(nullptr, 0, &why));
    EXPECT_EQ(why, "empty");
}

}  // namespace
