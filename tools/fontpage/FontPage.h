#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The drawing of a font page: the 128 character cells of a bitmap font (16
// columns, 8 rows, code c in column c % 16 and row c / 16 from the top-left)
// drawn from a TrueType font as the coverage (alpha) of each texel.
//
// Each glyph is drawn from its cell's left edge and narrowed where needed so
// that its advance fits the width the engine's fixed width table gives that
// character (and clipped to it); the layout measures text without the page,
// and no glyph reaches past the quad the layout gives it. Codes 0-32 and 127
// stay empty.
class FontPage {
public:
    // Draws the page of `size` x `size` texels (a multiple of 16) (rows top first) into
    // `alpha`. The font is checked first (FontFileCheck): a font the
    // TrueType reader cannot be trusted with gives false and the reason in
    // `why`, and is never handed to it.
    static bool draw(const std::vector<uint8_t>& ttf, int size, std::vector<uint8_t>& alpha, std::string* why);
};
