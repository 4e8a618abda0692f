// Makes a font page: the 128 character cells of a bitmap font (16 columns, 8
// rows, code c in column c % 16 and row c / 16 from the top-left) drawn from
// a TrueType font, written as an uncompressed 32-bit DDS texture with white
// texels whose alpha is the glyph's coverage.
//
// Each glyph is drawn from its cell's left edge and narrowed where needed so
// that its advance fits the width the engine's fixed width table gives that
// character (and clipped to it); the layout measures text without the page,
// and no glyph reaches past the quad the layout gives it. Codes 0-32 and 127
// stay empty.
//
// Usage: kivra_fontpage <font.ttf> <out.dds> [page size in pixels, default 512]

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include "render/text/FontGlyphTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// An A8R8G8B8 DDS file of one mip level: the 128-byte header, then the rows
// top first, each texel stored as B, G, R, A.
std::vector<uint8_t> makeDds(int size, const std::vector<uint8_t>& alpha) {
    std::vector<uint8_t> out;
    out.insert(out.end(), {'D', 'D', 'S', ' '});
    put32(out, 124);                              // header size
    put32(out, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);   // caps, height, width, pitch, pixel format
    put32(out, static_cast<uint32_t>(size));      // height
    put32(out, static_cast<uint32_t>(size));      // width
    put32(out, static_cast<uint32_t>(size) * 4);  // pitch
    put32(out, 0);                                // depth
    put32(out, 0);                                // mip levels
    for (int i = 0; i < 11; ++i)
        put32(out, 0);
    put32(out, 32);          // pixel format size
    put32(out, 0x1 | 0x40);  // alpha pixels, RGB
    put32(out, 0);           // no four-cc
    put32(out, 32);          // bits per texel
    put32(out, 0x00FF0000);
    put32(out, 0x0000FF00);
    put32(out, 0x000000FF);
    put32(out, 0xFF000000);
    put32(out, 0x1000);  // a texture
    for (int i = 0; i < 4; ++i)
        put32(out, 0);
    for (uint8_t a : alpha)
        out.insert(out.end(), {255, 255, 255, a});
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <font.ttf> <out.dds> [page size]\n", argv[0]);
        return 2;
    }
    const int size = argc > 3 ? std::atoi(argv[3]) : 512;
    if (size < 64 || size > 4096 || size % 16 != 0) {
        std::fprintf(stderr, "page size must be a multiple of 16 from 64 to 4096\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        std::fprintf(stderr, "cannot read the font %s\n", argv[1]);
        return 1;
    }

    const int cellW = size / fontglyphs::kGlyphsPerRow;
    const int cellH = size / fontglyphs::kGlyphsPerCol;
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    // The whole height of the font fills most of a cell; a small margin
    // keeps neighbouring rows apart when the page is filtered.
    const float scaleY = static_cast<float>(cellH) * 0.9f / static_cast<float>(ascent - descent);
    const int baseline = static_cast<int>(static_cast<float>(cellH) * 0.05f + static_cast<float>(ascent) * scaleY);

    std::vector<uint8_t> alpha(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
    for (int code = 33; code < 127; ++code) {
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

    const std::vector<uint8_t> dds = makeDds(size, alpha);
    const std::string tmp = std::string(argv[2]) + ".tmp";
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(dds.data()), static_cast<std::streamsize>(dds.size()));
    out.close();
    if (!out || std::rename(tmp.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
