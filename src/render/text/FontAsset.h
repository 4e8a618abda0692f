#pragma once

#include "core/base/ErrorCode.h"
#include "core/base/String.h"
#include "core/io/Asset.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>
#include <vector>

class MeshAsset;
class TextureAsset;

// A bitmap font: one texture page of 128 character cells in a 16 x 8 grid
// (the page is the asset named after the font with ".dds" appended) and the
// fixed advance widths that all fonts share (render/text/FontGlyphTable.h).
//
// prepareTextBlock breaks a string into words and lines under a maximum
// width, aligns and anchors the lines and gives two triangles per visible
// character: a TextBlock that the text component and the debug text drawer
// upload into their meshes. The layout reads only the width table, never the
// texture, so a font whose page failed to load still lays out text.
//
// The status of a font stays ASSET_NOT_READY: users test the font's handle
// and the page's own status, not the font's.
class FontAsset : public Asset {
    ENABLE_REFLECTOR_AND_DC(FontAsset)
public:
    // The layout flags: three two-bit fields (vertical anchor, horizontal
    // anchor, line alignment) and two bits the layout does not read.
    enum Flags : uint32_t {
        ANCHOR_V_SHIFT = 0,
        ANCHOR_V_MASK = 3,
        ANCHOR_BOTTOM = 0,
        ANCHOR_V_CENTER = 1,
        ANCHOR_TOP = 2,
        ANCHOR_H_SHIFT = 2,
        ANCHOR_H_MASK = 12,
        ANCHOR_LEFT = 0,
        ANCHOR_H_CENTER = 4,
        ANCHOR_RIGHT = 8,
        ANCHOR_CENTER = 5,
        ANCHOR_MASK = 15,
        ALIGN_SHIFT = 4,
        ALIGN_MASK = 48,
        ALIGN_LEFT = 0,
        ALIGN_CENTER = 16,
        ALIGN_RIGHT = 32,
        ALIGN_JUSTIFY = 48,
        OVERRIDE_COLOR_SHIFT = 6,
        OVERRIDE_COLOR = 64,
        OVERRIDE_BLUR_SHIFT = 7,
        OVERRIDE_BLUR = 128,
    };

    // How a string is laid out. lineHeight is the height of one line in
    // layout units and also scales the character widths (a full cell is half
    // a line wide); maxWidth is the wrapping width in the same units.
    struct TextParameters {
        TextParameters(float lineHeight_ = 1.0f, float maxWidth_ = 10000.0f, unsigned flags_ = 0)
            : lineHeight(lineHeight_), maxWidth(maxWidth_), flags(flags_) {}
        float lineHeight;
        float maxWidth;
        unsigned flags;
    };

    // One corner of a glyph quad: its place in the block's plane (z is 0)
    // and its page coordinate (v = 0 at the top of the page). Every glyph
    // vertex faces -z; the mesh upload adds that normal.
    struct GlyphVertex {
        float x, y, z;
        float u, v;
    };

    // A laid-out string: its size in layout units and six vertices per
    // character (a plain triangle list, in reading order).
    struct TextBlock {
        TextBlock() = default;
        explicit TextBlock(TextParameters params_) : params(params_) {}

        float getWidth() const { return width; }
        float getHeight() const { return height; }
        // True when the block has no vertex.
        bool empty() const { return vertices.empty(); }
        // Replaces the mesh with the block's quads (an indexed triangle list
        // facing -z, four vertices and six indices a glyph, page coordinates
        // in the first texture coordinate) and uploads it; BAD_HANDLE when the
        // mesh does not resolve.
        ErrorCode populateMesh(const Handle<MeshAsset>& mesh) const;

        TextParameters params;
        float width = 0.0f;
        float height = 0.0f;
        int32_t glyphCount = 0;
        std::vector<GlyphVertex> vertices;
    };

    // Requests the page (the font name + ".dds", from the texture loader)
    // and sets the cell sizes. Called by the loader; a second call requests
    // the page again from the asset cache.
    void startLoad();

    // The page texture: invalid until startLoad, and when the texture loader
    // gave no asset.
    Handle<TextureAsset> getTexture() const { return texture; }
    const String& getFontName() const { return fontName; }
    void setFontName(const String& name) { fontName = name; }

    // The advance of `glyph` as a fraction of a full cell. A byte outside the
    // page (128 to 255) measures as '?', the glyph it is drawn as.
    float getGlyphWidth(char glyph);

    // Lays `str` out under `params` (see the type's comment for the rules).
    TextBlock prepareTextBlock(const String& str, const TextParameters& params = TextParameters());
    // The same into an existing block, whose vertex storage is reused: what
    // code that lays text out every frame calls.
    void layoutInto(const String& str, const TextParameters& params, TextBlock& block);

    float getGlyphTexWidth() const { return glyphTexWidth; }
    float getGlyphTexHeight() const { return glyphTexHeight; }
    int32_t getGlyphsPerRow() const { return glyphsPerRow; }
    int32_t getGlyphsPerCol() const { return glyphsPerCol; }

protected:
    FontAsset();
    ~FontAsset() override;

private:
    // Working records of the layout, kept from call to call so that laying
    // out allocates nothing once they have grown: the cells (page cell of
    // each character) of all words, the words (a run of cells) and the lines
    // (a run of words), in order.
    struct Word {
        uint32_t firstCell;
        uint32_t cellCount;
        float width;  // sum of its cells
    };
    struct Line {
        uint32_t firstWord;
        uint32_t wordCount;
        float width;  // sum of its words, without spaces
        // The words with one space `s` between neighbours, plus one more
        // space and a word of width `addWord` when addWord > 0; 0 for a line
        // without words.
        float totalWidth(float s, float addWord = 0.0f) const;
    };

    // The steps of layoutInto. Each glyph's advance in layout units (for
    // cells cellWidth wide) and in page units, kGlyphCount of each.
    void measureGlyphs(float cellWidth, float* advance, float* pageAdvance) const;
    // Fills cells, words and lines from str; answers the number of cells.
    uint32_t breakIntoLines(const String& str, float maxWidth, float space, const float* advance);
    // Anchors and aligns the lines and writes six vertices per cell.
    void writeQuads(const TextParameters& params, float space, const float* advance, const float* pageAdvance,
                    TextBlock& block) const;

    Handle<TextureAsset> texture;
    String fontName;
    float glyphTexWidth;
    float glyphTexHeight;
    int32_t glyphsPerRow;
    int32_t glyphsPerCol;

    std::vector<uint8_t> cells;
    std::vector<Word> words;
    std::vector<Line> lines;
};
