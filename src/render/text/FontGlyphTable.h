#pragma once

#include <cstdint>

// The glyph metrics every font page shares: 128 character cells in a 16 x 8
// grid (code c in column c % 16, row c / 16, counted from the top-left), and
// the advance of each character as a fraction of a full cell, in 64ths. The
// pages are drawn to these widths by the font page tool, so text is measured
// without looking at the texture.
namespace fontglyphs {

constexpr int kGlyphsPerRow = 16;
constexpr int kGlyphsPerCol = 8;
constexpr int kGlyphCount = kGlyphsPerRow * kGlyphsPerCol;

// What a byte outside the page (128 to 255) is drawn and measured as.
constexpr unsigned char kReplacementGlyph = '?';

// clang-format off
constexpr uint8_t kWidths64[kGlyphCount] = {
    64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64,
    64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64,
    64, 18, 30, 58, 42, 56, 48, 14, 35, 34, 56, 46, 30, 64, 17, 64,
    52, 28, 51, 50, 49, 39, 55, 53, 45, 47, 21, 33, 44, 55, 42, 42,
    58, 54, 44, 47, 44, 46, 53, 55, 45, 50, 50, 50, 49, 62, 54, 54,
    52, 56, 50, 51, 58, 51, 55, 57, 55, 54, 55, 42, 62, 41, 56, 63,
    40, 51, 41, 37, 41, 40, 46, 47, 36, 21, 41, 35, 31, 53, 45, 37,
    37, 54, 30, 33, 35, 47, 35, 54, 35, 38, 35, 32, 14, 34, 63, 49,
};
// clang-format on

// The page cell of a byte of text. `char` is signed here, so a byte of 128
// to 255 arrives negative: it is taken as unsigned and, having no cell of
// its own, becomes the replacement glyph instead of indexing before the table.
constexpr unsigned glyphCode(char c) {
    const unsigned char code = static_cast<unsigned char>(c);
    return code < kGlyphCount ? code : kReplacementGlyph;
}

}  // namespace fontglyphs
