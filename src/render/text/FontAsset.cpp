/*
 * Lays a string out from a fixed width table and the cell grid of one texture page, without
 * reading the texture itself. layoutInto first runs measureGlyphs, which turns the table widths
 * into layout and page units. breakIntoLines then fills the cells, words and lines records kept in
 * the asset, and writeQuads writes six vertices per cell. populateMesh later packs each group of
 * six into four vertices and six indices. Because the records are members, layouts on one font
 * share them and cannot overlap.
 */
#include "render/text/FontAsset.h"

#include "core/base/FormatText.h"
#include "render/device/TextureAsset.h"
#include "render/model/MeshAsset.h"

#include "core/base/Logger.h"
#include "core/io/AssetSystem.h"
#include "core/system/SystemSystem.h"
#include "reflection/runtime/Reflection.h"
#include "render/text/FontGlyphTable.h"

#include <algorithm>
#include <utility>

FontAsset::FontAsset()
    : glyphTexWidth(1.0f / fontglyphs::kGlyphsPerRow),
      glyphTexHeight(1.0f / fontglyphs::kGlyphsPerCol),
      glyphsPerRow(fontglyphs::kGlyphsPerRow),
      glyphsPerCol(fontglyphs::kGlyphsPerCol) {}

FontAsset::~FontAsset() = default;

void FontAsset::startLoad() {
    // One sixteenth by one eighth of the page: the cell size that layoutInto and writeQuads read.
    glyphTexWidth = 0.0625f;
    glyphTexHeight = 0.125f;
    glyphsPerRow = fontglyphs::kGlyphsPerRow;
    glyphsPerCol = fontglyphs::kGlyphsPerCol;

    AssetSystem* assets = getSystemDeref<AssetSystem>();
    ReflectorPtr loader = Reflection().getType("TextureAssetLoader"_s);
    if (!assets || !loader) {
        KV_LOG(Logger_::I_ERROR,
               formatText("Font %s: no texture loader for its page; its text is drawn without it.", fontName));
        texture = Handle<TextureAsset>();
        return;
    }
    texture = checked_handle_cast<TextureAsset>(assets->startLoad(loader, fontName + ".dds"_s, ReflectorPtr(), 0));
}

float FontAsset::getGlyphWidth(char glyph) {
    // Widths are stored in 64ths of a cell: an entry of 32 gives 0.5.
    return static_cast<float>(fontglyphs::kWidths64[fontglyphs::glyphCode(glyph)]) / 64.0f;
}

float FontAsset::Line::totalWidth(float s, float addWord) const {
    if (wordCount == 0)
        return 0.0f;
    // Three words totalling 6 with s = 0.5 give two spaces and a width of 7. With addWord = 2 a
    // third space is counted, giving 9.5. An addWord of zero adds no space.
    const int spaces = static_cast<int>(wordCount) + (addWord > 0.0f ? 1 : 0) - 1;
    return static_cast<float>(spaces) * s + width + addWord;
}

FontAsset::TextBlock FontAsset::prepareTextBlock(const String& str, const TextParameters& params) {
    TextBlock block(params);
    layoutInto(str, params, block);
    return block;
}

void FontAsset::layoutInto(const String& str, const TextParameters& params, TextBlock& block) {
    block.params = params;
    block.width = 0.0f;
    block.height = 0.0f;
    const float lineHeight = params.lineHeight;
    // A full cell is half a line wide; a space is one cell.
    const float cellWidth = glyphTexWidth / glyphTexHeight * lineHeight;
    const float space = cellWidth;
    float advance[fontglyphs::kGlyphCount];
    float pageAdvance[fontglyphs::kGlyphCount];
    measureGlyphs(cellWidth, advance, pageAdvance);

    // The lines must exist before the size is read from them and before writeQuads sizes the
    // vertices from glyphCount. Blank lines count toward the height.
    block.glyphCount = static_cast<int32_t>(breakIntoLines(str, params.maxWidth, space, advance));
    block.height = static_cast<float>(lines.size()) * lineHeight;
    for (const Line& l : lines)
        block.width = std::max(block.width, l.totalWidth(space));
    writeQuads(params, space, advance, pageAdvance, block);
}

void FontAsset::measureGlyphs(float cellWidth, float* advance, float* pageAdvance) const {
    for (int g = 0; g < fontglyphs::kGlyphCount; ++g) {
        const float wc = static_cast<float>(fontglyphs::kWidths64[g]) / 64.0f;
        // The page span uses the same fraction of the cell, measured from its left edge: wc = 0.5
        // covers half the cell both on screen and on the page.
        advance[g] = wc * cellWidth;
        pageAdvance[g] = wc * glyphTexWidth;
    }
}

uint32_t FontAsset::breakIntoLines(const String& str, float maxWidth, float space, const float* advance) {
    words.clear();
    lines.clear();
    // At most one cell per byte; sized up front so the scan writes without
    // checks (growing only ever, like the other lists).
    if (cells.size() < str.size())
        cells.resize(str.size());
    uint8_t* const cellOut = cells.data();
    uint32_t cellCount = 0;
    Line line{0, 0, 0.0f};
    Word word{0, 0, 0.0f};
    bool inWord = false;
    auto placeWord = [&] {
        // A line without words always takes the word, so a word wider than
        // maxWidth stands alone on its line and is never split.
        if (line.wordCount != 0 && !(maxWidth > line.totalWidth(space, word.width))) {
            // The line breaks when the line plus one space and the word reaches maxWidth. Words of
            // 3 and 3, a space of 1 and a new word of 4 make 12, so with maxWidth 10 the word
            // starts a new line whose firstWord is its index.
            lines.push_back(line);
            line = Line{static_cast<uint32_t>(words.size()), 0, 0.0f};
        }
        words.push_back(word);
        ++line.wordCount;
        line.width += word.width;
        inWord = false;
    };
    for (char b : str) {
        // Runs of spaces and tabs only end a word; totalWidth supplies the single gap between
        // words.
        if (b == ' ' || b == '\t') {
            if (inWord)
                placeWord();
        } else if (b == '\n') {
            if (inWord)
                placeWord();
            // The line is pushed even without words, so a blank line takes its height. At the end
            // only a line with words is kept, so a trailing newline adds no line.
            lines.push_back(line);
            line = Line{static_cast<uint32_t>(words.size()), 0, 0.0f};
        } else {
            if (!inWord) {
                word = Word{cellCount, 0, 0.0f};
                inWord = true;
            }
            // Any other byte, control characters included, becomes a cell, so the count returned
            // equals the number of quads written later.
            const unsigned glyph = fontglyphs::glyphCode(b);
            cellOut[cellCount++] = static_cast<uint8_t>(glyph);
            ++word.cellCount;
            word.width += advance[glyph];
        }
    }
    if (inWord)
        placeWord();
    if (line.wordCount != 0)
        lines.push_back(line);
    return cellCount;
}

void FontAsset::writeQuads(const TextParameters& params, float space, const float* advance, const float* pageAdvance,
                           TextBlock& block) const {
    const float lineHeight = params.lineHeight;
    const size_t n = lines.size();
    const unsigned v = (params.flags & ANCHOR_V_MASK) >> ANCHOR_V_SHIFT;
    const unsigned h = (params.flags & ANCHOR_H_MASK) >> ANCHOR_H_SHIFT;
    const unsigned a = (params.flags & ALIGN_MASK) >> ALIGN_SHIFT;
    const float hShift = static_cast<float>(h) * params.maxWidth * 0.5f;
    // Line k's bottom is top - k * lineHeight. For two lines of height 1, the bottoms are at 2 and
    // 1 with a bottom anchor, at 1 and 0 centred, and at 0 and -1 with a top anchor.
    const float top = (1.0f - static_cast<float>(v) * 0.5f) * static_cast<float>(n) * lineHeight;
    const unsigned perRow = glyphsPerRow > 0 ? static_cast<unsigned>(glyphsPerRow) : 1u;

    // The vertex storage keeps its contents until it is resized, so a block
    // laid out again at about the same size is not cleared and filled twice.
    block.vertices.resize(static_cast<size_t>(block.glyphCount) * 6);
    GlyphVertex* out = block.vertices.data();
    for (size_t k = 0; k < n; ++k) {
        const Line& l = lines[k];
        const float y = top - static_cast<float>(k) * lineHeight;
        float x = static_cast<float>(a) * (params.maxWidth - l.totalWidth(space)) * 0.5f - hShift;
        for (uint32_t wi = l.firstWord; wi < l.firstWord + l.wordCount; ++wi) {
            const Word& wd = words[wi];
            for (uint32_t ci = wd.firstCell; ci < wd.firstCell + wd.cellCount; ++ci) {
                // Corners (0, 0), (0, 1), (1, 0), (1, 0), (0, 1), (1, 1),
                // with cy = 1 at the top of the line and of the cell.
                const unsigned glyph = cells[ci];
                const float x1 = x + advance[glyph], y1 = y + lineHeight;
                // Glyph 35 with 16 per row and 0.0625 x 0.125 cells is column 3, row 2, so u0 =
                // 0.1875 and vTop = 0.25.
                const float u0 = static_cast<float>(glyph % perRow) * glyphTexWidth;
                const float u1 = u0 + pageAdvance[glyph];
                const float vTop = static_cast<float>(glyph / perRow) * glyphTexHeight;
                const float vBottom = vTop + glyphTexHeight;
                out[0] = GlyphVertex{x, y, 0.0f, u0, vBottom};
                out[1] = GlyphVertex{x, y1, 0.0f, u0, vTop};
                out[2] = GlyphVertex{x1, y, 0.0f, u1, vBottom};
                out[3] = out[2];
                out[4] = out[1];
                out[5] = GlyphVertex{x1, y1, 0.0f, u1, vTop};
                out += 6;
                x = x1;
            }
            x += space;
        }
    }
}

ErrorCode FontAsset::TextBlock::populateMesh(const Handle<MeshAsset>& mesh) const {
    MeshAsset* m = mesh.lookup().get();
    if (!m)
        return ErrorCode(ErrorCode::BAD_HANDLE);
    // The six corners of a glyph are four distinct vertices: the mesh holds
    // those four and six indices, which is all the memory a glyph needs in
    // the mesh's vertex format.
    static constexpr size_t distinct[4] = {0, 1, 2, 5};
    // Corners 0, 1, 2 and 5 are (x, y), (x, y1), (x1, y) and (x1, y1); the indices base, +1, +2,
    // +2, +1, +3 repeat the six-corner order. An empty block uploads an empty mesh.
    const size_t quads = vertices.size() / 6;
    Mesh out;
    out.vertexBuffer.resize(quads * 4);
    out.indexBuffer.resize(quads * 6);
    out.primType = MPT_TRIANGLES;
    out.vertexType = MVT_DEFAULT;
    for (size_t q = 0; q < quads; ++q) {
        for (size_t k = 0; k < 4; ++k) {
            const GlyphVertex& g = vertices[q * 6 + distinct[k]];
            DefaultMeshVertex& v = out.vertexBuffer[q * 4 + k];
            v = DefaultMeshVertex{};
            v.position[0] = g.x;
            v.position[1] = g.y;
            v.position[2] = g.z;
            v.normal[2] = -1.0f;
            v.texCoord0[0] = g.u;
            v.texCoord0[1] = g.v;
        }
        const uint32_t base = static_cast<uint32_t>(q * 4);
        uint32_t* index = &out.indexBuffer[q * 6];
        index[0] = base;
        index[1] = base + 1;
        index[2] = base + 2;
        index[3] = base + 2;
        index[4] = base + 1;
        index[5] = base + 3;
    }
    m->setMeshData(std::move(out));
    return ErrorCode(ErrorCode::SUCCESS);
}
