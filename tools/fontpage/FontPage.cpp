#include "fontpage/FontPage.h"

// The reader's functions stay private to this file: a program that links
// this beside the system's stb library (ImGui uses it) must keep calling that
// library's own copies.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include "fontpage/FontFileCheck.h"
#include "render/text/FontGlyphTable.h"

#include <algorithm>

bool FontPage::draw(const std::vector<uint8_t>& ttf, int size, std::vector<uint8_t>& alpha, std::string* why) {
    if (size < 16 || size > 4096 || size % 16 != 0) {
        if (why)
            *why = "a page size that is not a multiple of 16 from 16 to 4096";
        return false;
    }
    if (!FontFileCheck::check(ttf.data(), ttf.size(), why))
        return false;
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, ttf.data(), 0)) {
        if (why)
            *why = "the TrueType reader refused it";
        return false;
    }

    const int cellW = size / fontglyphs::kGlyphsPerRow;
    const int cellH = size / fontglyphs::kGlyphsPerCol;
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    // The whole height of the font fills most of a cell; a small margin
    // keeps neighbouring rows apart when the page is filtered.
    const float scaleY = static_cast<float>(cellH) * 0.9f / static_cast<float>(ascent - descent);
    const int baseline = static_cast<int>(static_cast<float>(cellH) * 0.05f + static_cast<float>(ascent) * scaleY);

    alpha.assign(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
    for (int code = FontFileCheck::firstCode; code <= FontFileCheck::lastCode; ++code) {
        const int glyph = stbtt_FindGlyphIndex(&info, code);
        if (glyph == 0)
            continue;
        int advance = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&info, glyph, &advance, &lsb);
        if (advance <= 0)
            continue;
        const int widthPx = fontglyphs::kWidths64[code] * cellW / 64;
        // Narrowed where the table is tighter than the font, never widened.
        const float scaleX = std::min(scaleY, static_cast<float>(widthPx) / static_cast<float>(advance));
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBox(&info, glyph, scaleX, scaleY, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        if (w <= 0 || h <= 0)
            continue;
        std::vector<unsigned char> bitmap(static_cast<size_t>(w) * static_cast<size_t>(h));
        stbtt_MakeGlyphBitmap(&info, bitmap.data(), w, h, w, scaleX, scaleY, glyph);

        const int cellX = (code % fontglyphs::kGlyphsPerRow) * cellW;
        const int cellY = (code / fontglyphs::kGlyphsPerRow) * cellH;
        for (int y = 0; y < h; ++y) {
            const int py = baseline + y0 + y;
            if (py < 0 || py >= cellH)
                continue;
            for (int x = 0; x < w; ++x) {
                const int px = x0 + x;
                // Nothing outside the character's advance: a glyph that
                // overhangs is clipped, so no texel of it shows in a
                // neighbour's quad.
                if (px < 0 || px >= widthPx)
                    continue;
                alpha[static_cast<size_t>(cellY + py) * static_cast<size_t>(size) + static_cast<size_t>(cellX + px)] =
                    bitmap[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
            }
        }
    }

    return true;
}
