#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Checks a TrueType font before the TrueType reader (stb_truetype) sees it.
// That reader trusts every offset, length and count in the file, so a
// truncated or damaged font makes it read far outside the bytes. The check
// walks what the font page draws, the way the reader will walk it, with every
// read bounded by the file:
// - the table directory, and every table inside the file;
// - the tables the reader needs (cmap, head, hhea, hmtx, loca, glyf, maxp)
//   and the fields it takes from them;
// - the character map the reader picks, looked up for each character the page
//   draws (codes 33 to 126), exactly as the reader looks them up;
// - the glyph index table and, for each of those glyphs and the glyphs their
//   composites are made of, the outline data: contour ends, flags and
//   coordinates inside the glyph's own bytes, composites without cycles and
//   no deeper than a few levels.
// Anything else (OpenType CFF outlines, collections, character maps the
// reader cannot use) is refused as well.
class FontFileCheck {
public:
    // The characters a font page draws.
    static constexpr int firstCode = 33;
    static constexpr int lastCode = 126;

    // True when the reader can be given the font; otherwise false with the
    // reason in `why` ("the glyph table lies outside the file", ...).
    static bool check(const uint8_t* data, size_t size, std::string* why = nullptr);
};
