/*
 * Checks a TrueType font's bytes before the TrueType reader gets them, walking the same structures
 * the reader walks with every read bounded by the file size. check builds a Check and calls run,
 * which goes in order: directory locates the needed tables, the fields of head, maxp, hhea, hmtx
 * and loca are sized against their tables, a Unicode character map is picked, and each drawn code
 * is looked up by cmapLookup and its glyph walked by glyph, which passes outlines to simpleGlyph
 * or compositeGlyph. Any failure stores its reason through fail and returns false, and every
 * caller returns at once. The shared checked vector makes each glyph's outline walked once per
 * run.
 */
#include "fontpage/FontFileCheck.h"

#include <vector>

namespace {

// 64 << 20 is 67,108,864 bytes, the limit directory reports as 64 MB.
constexpr size_t maxFontBytes = size_t(64) << 20;
// Composite glyphs made of composites: real fonts nest one or two levels.
constexpr int maxCompositeDepth = 8;

// Where one table lies in the file; found is set by the first directory record of the tag, so
// later records of the same tag are skipped.
struct Table {
    size_t offset = 0;
    size_t length = 0;
    bool found = false;
};

// Holds the bytes and the state run fills in step by step; cmapLookup and glyph depend on
// locFormat, numGlyphs, unitsHigh, indexMap and checked being set by run before they are called.
class Check {
public:
    // Keeps only the pointer, so the bytes must outlive the Check.
    Check(const uint8_t* data_, size_t size_) : data(data_), size(size_) {}

    bool run();
    // Empty until fail sets it; read by check only when run returned false.
    std::string why;

private:
    // Returns false so callers can write both return fail(...) and has(...) || fail(...).
    bool fail(const std::string& text) {
        why = text;
        return false;
    }
    // Written as length <= size - offset after offset <= size so nothing wraps: size 100, offset
    // 90, length 20 gives 20 > 10, false.
    bool has(uint64_t offset, uint64_t length) const { return offset <= size && length <= size - offset; }
    // These big-endian readers do no bounds checks of their own; every use must follow a has, need
    // or inside test covering the bytes.
    uint8_t u8(size_t o) const { return data[o]; }
    uint16_t u16(size_t o) const { return uint16_t(data[o] << 8 | data[o + 1]); }
    int16_t s16(size_t o) const { return int16_t(u16(o)); }
    uint32_t u32(size_t o) const { return uint32_t(u16(o)) << 16 | u16(o + 2); }

    bool directory();
    bool cmapLookup(int code, uint32_t& glyph);
    bool glyphRange(uint32_t glyph, size_t& start, size_t& end) const;
    bool glyph(uint32_t glyph, int depth, std::vector<uint32_t>& path);
    bool simpleGlyph(size_t g, size_t end, int contours);
    bool compositeGlyph(size_t g, size_t end, int depth, std::vector<uint32_t>& path);

    const uint8_t* data;
    size_t size;
    Table cmap, head, hhea, hmtx, loca, glyf, maxp;
    uint32_t numGlyphs = 0;
    // 0 means loca holds 16-bit offsets stored halved, 1 means 32-bit offsets.
    int locFormat = 0;
    int unitsHigh = 0;  // ascent - descent
    // Absolute file offset of the chosen character map; 0 means none was picked, which cannot be a
    // real one because a cmap table at offset 0 is refused.
    size_t indexMap = 0;
    std::vector<uint8_t> checked;  // per glyph: outline already checked
};

bool Check::directory() {
    if (size < 12)
        return fail("shorter than a font header");
    if (size > maxFontBytes)
        return fail("larger than 64 MB");
    const uint32_t version = u32(0);
    if (version == 0x74746366u)  // "ttcf"
        return fail("a font collection, not a single font");
    if (version == 0x4F54544Fu)  // "OTTO"
        return fail("an OpenType font with CFF outlines, not TrueType outlines");
    if (version != 0x00010000u && version != 0x74727565u)  // "true"
        return fail("not a TrueType font");
    // Each directory record is 16 bytes (tag, checksum, offset, length), so 3 tables need bytes 12
    // to 60.
    const uint32_t numTables = u16(4);
    if (!has(12, uint64_t(numTables) * 16))
        return fail("the table directory is cut short");
    for (uint32_t i = 0; i < numTables; ++i) {
        const size_t record = 12 + size_t(i) * 16;
        const std::string tag(reinterpret_cast<const char*>(data + record), 4);
        const uint32_t offset = u32(record + 8), length = u32(record + 12);
        Table* t = tag == "cmap"   ? &cmap
                   : tag == "head" ? &head
                   : tag == "hhea" ? &hhea
                   : tag == "hmtx" ? &hmtx
                   : tag == "loca" ? &loca
                   : tag == "glyf" ? &glyf
                   : tag == "maxp" ? &maxp
                                   : nullptr;
        // The reader takes the first table of a tag, and offset 0 as none.
        if (!t || t->found)
            continue;
        if (offset == 0)
            return fail("the " + tag + " table is at offset 0");
        // has takes 64-bit values, so a 32-bit offset plus length cannot wrap past the check.
        if (!has(offset, length))
            return fail("the " + tag + " table lies outside the file");
        *t = Table{offset, length, true};
    }
    // All seven tables are required; the first missing one in this order names the failure.
    for (const auto& [table, name] :
         {std::pair{&cmap, "cmap"}, std::pair{&head, "head"}, std::pair{&hhea, "hhea"}, std::pair{&hmtx, "hmtx"},
          std::pair{&loca, "loca"}, std::pair{&glyf, "glyf"}, std::pair{&maxp, "maxp"}})
        if (!table->found)
            return fail(std::string("no ") + name + " table");
    return true;
}

// The character map lookup of the reader, with every read bounded.
bool Check::cmapLookup(int code, uint32_t& glyph) {
    // Glyph 0 is the answer for an unmapped code, so every path that returns true without a match
    // leaves it.
    glyph = 0;
    const size_t m = indexMap;
    // True when the bytes are in the file, otherwise records the reason and gives false.
    auto need = [&](uint64_t at, uint64_t n) { return has(at, n) || fail("the character map is cut short"); };
    if (!need(m, 2))
        return false;
    const uint16_t format = u16(m);
    if (format == 0) {
        if (!need(m, 6))
            return false;
        // The length field limits the byte table after the 6-byte header: a length of 262 covers
        // codes 0 to 255.
        const int32_t bytes = u16(m + 2);
        if (code < bytes - 6) {
            if (!need(m + 6 + size_t(code), 1))
                return false;
            glyph = u8(m + 6 + size_t(code));
        }
        return true;
    }
    if (format == 6) {
        if (!need(m, 10))
            return false;
        // Codes from first to first + count - 1 map through a u16 array; first 32, count 95, code
        // 65 reads at m + 10 + 66.
        const uint32_t first = u16(m + 6), count = u16(m + 8);
        if (uint32_t(code) >= first && uint32_t(code) < first + count) {
            const size_t at = m + 10 + size_t(uint32_t(code) - first) * 2;
            if (!need(at, 2))
                return false;
            glyph = u16(at);
        }
        return true;
    }
    if (format == 4) {
        if (!need(m, 14))
            return false;
        // The file stores these three fields and the segment count doubled; halving turns them
        // into segment units.
        const uint32_t segcount = u16(m + 6) >> 1;
        uint32_t searchRange = u16(m + 8) >> 1;
        uint32_t entrySelector = u16(m + 10);
        const uint32_t rangeShift = u16(m + 12) >> 1;
        if (segcount == 0)
            return fail("the character map has no segments");
        // The reader searches by these three fields, not by the segment count.
        uint32_t power = 1, log = 0;
        // power ends as the largest power of two not above segcount and log as its base-2 log:
        // segcount 5 gives 4 and 2, so rangeShift must be 1.
        while (power * 2 <= segcount) {
            power *= 2;
            ++log;
        }
        if (searchRange != power || entrySelector != log || rangeShift != segcount - power)
            return fail("the character map's search fields disagree with its segment count");
        const size_t endCount = m + 14;
        // 14 header bytes, the end codes, a 2-byte pad, then start codes, deltas and range
        // offsets, each 2 bytes per segment: 16 + 8 * segcount.
        if (!need(m, 16 + uint64_t(segcount) * 8))
            return false;
        // Follows the reader's search step for step: jump by rangeShift if the code lies beyond,
        // then halve the step entrySelector times, bounding each probe.
        size_t search = endCount;
        if (uint32_t(code) >= u16(search + rangeShift * 2))
            search += rangeShift * 2;
        search -= 2;
        while (entrySelector) {
            searchRange >>= 1;
            if (!need(search + searchRange * 2, 2))
                return false;
            if (uint32_t(code) > u16(search + searchRange * 2))
                search += searchRange * 2;
            --entrySelector;
        }
        search += 2;
        // The segment whose end code is the first not below the code.
        const uint16_t item = uint16_t((search - endCount) >> 1);
        if (item >= segcount)
            return fail("the character map's search leaves its segments");
        const uint32_t start = u16(m + 14 + segcount * 2 + 2 + 2 * size_t(item));
        const uint32_t last = u16(endCount + 2 * size_t(item));
        if (uint32_t(code) < start || uint32_t(code) > last)
            return true;
        const uint32_t offset = u16(m + 14 + segcount * 6 + 2 + 2 * size_t(item));
        if (offset == 0) {
            // The delta is added modulo 65536: code 65 with delta -29 gives glyph 36.
            glyph = uint16_t(code + s16(m + 14 + segcount * 4 + 2 + 2 * size_t(item)));
            return true;
        }
        // idRangeOffset counts from the address of its own entry; the sum is 64-bit so it cannot
        // wrap before need tests it.
        const uint64_t at = uint64_t(offset) + (uint32_t(code) - start) * 2 + m + 14 + segcount * 6 + 2 + 2 * item;
        if (!need(at, 2))
            return false;
        glyph = u16(size_t(at));
        return true;
    }
    if (format == 12 || format == 13) {
        if (!need(m, 16))
            return false;
        // Each group is 12 bytes: first code, last code, glyph.
        const uint32_t groups = u32(m + 12);
        if (groups > 0x7FFFFFFFu || !need(m + 16, uint64_t(groups) * 12))
            return false;
        // Binary search over groups taken as sorted; for a group 48 to 57 with glyph 10, code 50
        // gives 12 in format 12 and 10 in format 13.
        int64_t low = 0, high = groups;
        while (low < high) {
            const int64_t mid = low + ((high - low) >> 1);
            const size_t g = m + 16 + size_t(mid) * 12;
            const uint32_t startChar = u32(g), endChar = u32(g + 4);
            if (uint32_t(code) < startChar) {
                high = mid;
            } else if (uint32_t(code) > endChar) {
                low = mid + 1;
            } else {
                glyph = format == 12 ? u32(g + 8) + uint32_t(code) - startChar : u32(g + 8);
                return true;
            }
        }
        return true;
    }
    return fail("a character map of format " + std::to_string(format) + ", which the reader cannot use");
}

// Reads entries g and g + 1 of loca, which run has sized for numGlyphs + 1 entries, so g must be
// below numGlyphs; format 0 entries 5 and 9 give bytes 10 to 18 of glyf.
bool Check::glyphRange(uint32_t g, size_t& start, size_t& end) const {
    if (locFormat == 0) {
        start = size_t(u16(loca.offset + g * 2)) * 2;
        end = size_t(u16(loca.offset + g * 2 + 2)) * 2;
    } else {
        start = u32(loca.offset + g * 4);
        end = u32(loca.offset + g * 4 + 4);
    }
    return start <= end && end <= glyf.length;
}

// path holds the glyphs being walked above this one, so finding index on it means a cycle; that
// test comes before the checked shortcut.
bool Check::glyph(uint32_t index, int depth, std::vector<uint32_t>& path) {
    if (index >= numGlyphs)
        return fail("a glyph number beyond the glyph count");
    for (uint32_t on : path)
        if (on == index)
            return fail("a composite glyph that contains itself");
    if (checked[index])
        return true;
    size_t start = 0, end = 0;
    if (!glyphRange(index, start, end))
        return fail("glyph " + std::to_string(index) + " lies outside the glyph table");
    if (start == end) {
        checked[index] = 1;
        return true;  // no outline
    }
    const size_t g = glyf.offset + start, stop = glyf.offset + end;
    // The header is the contour count and the four box values, 2 bytes each.
    if (end - start < 10)
        return fail("glyph " + std::to_string(index) + " is shorter than its header");
    const int contours = s16(g);
    const int xMin = s16(g + 2), yMin = s16(g + 4), xMax = s16(g + 6), yMax = s16(g + 8);
    // The page scales the font's height to a cell: a glyph box many times
    // that height would ask for a bitmap of millions of pixels.
    if (xMin > xMax || yMin > yMax || xMax - xMin > 4 * unitsHigh || yMax - yMin > 4 * unitsHigh)
        return fail("glyph " + std::to_string(index) + " has a box out of proportion to the font");
    // Pushed before the outline is walked and popped whatever the result, so path only ever holds
    // the current chain of composites.
    path.push_back(index);
    const bool ok = contours > 0   ? simpleGlyph(g, stop, contours)
                    : contours < 0 ? compositeGlyph(g, stop, depth, path)
                                   : true;
    path.pop_back();
    if (!ok) {
        // The innermost reason naming a glyph is kept; otherwise this glyph's number is put in
        // front.
        if (why.find("glyph") == std::string::npos)
            why = "glyph " + std::to_string(index) + ": " + why;
        return false;
    }
    // Marked only after success, so a failed glyph is never skipped later.
    checked[index] = 1;
    return true;
}

bool Check::simpleGlyph(size_t g, size_t end, int contours) {
    // Bounded by the glyph's own end, not the file, so one glyph cannot read into the next.
    auto inside = [&](size_t at, size_t n) { return at <= end && n <= end - at; };
    const size_t ends = g + 10;
    if (!inside(ends, size_t(contours) * 2 + 2))
        return fail("its contour ends are cut short");
    int previous = -1;
    std::vector<uint32_t> contourStart;
    for (int c = 0; c < contours; ++c) {
        const int e = u16(ends + size_t(c) * 2);
        // Ends must rise strictly; ends 3 and 7 give 8 points with contours starting at 0 and 4.
        if (e <= previous)
            return fail("its contour ends do not increase");
        contourStart.push_back(uint32_t(previous + 1));
        previous = e;
    }
    const size_t points = size_t(previous) + 1;
    const size_t instructions = u16(ends + size_t(contours) * 2);
    size_t p = ends + size_t(contours) * 2 + 2;
    if (!inside(p, instructions))
        return fail("its instructions are cut short");
    p += instructions;
    std::vector<uint8_t> flags(points);
    // A flag with bit 8 is followed by a count of extra points that reuse it: a repeat of 3 covers
    // 4 points.
    uint8_t flag = 0, repeat = 0;
    for (size_t i = 0; i < points; ++i) {
        if (repeat == 0) {
            if (!inside(p, 1))
                return fail("its flags are cut short");
            flag = u8(p++);
            if (flag & 8) {
                if (!inside(p, 1))
                    return fail("its flags are cut short");
                repeat = u8(p++);
            }
        } else {
            --repeat;
        }
        flags[i] = flag;
    }
    size_t coordinates = 0;
    // Per axis, the short bit gives 1 byte, else the same bit gives 0, else 2; flag 2 | 16 needs 1
    // for x and 2 for y, 3 bytes.
    for (uint8_t f : flags)
        coordinates += ((f & 2) ? 1 : (f & 16) ? 0 : 2) + ((f & 4) ? 1 : (f & 32) ? 0 : 2);
    if (!inside(p, coordinates))
        return fail("its coordinates are cut short");
    // A contour of one point that starts off the curve makes the reader look
    // at the point after it, which for the last contour is past its list.
    for (size_t c = 0; c < contourStart.size(); ++c) {
        const size_t first = contourStart[c];
        const size_t last = c + 1 < contourStart.size() ? contourStart[c + 1] - 1 : points - 1;
        if (first == last && !(flags[first] & 1))
            return fail("a contour of a single point off the curve");
    }
    return true;
}

bool Check::compositeGlyph(size_t g, size_t end, int depth, std::vector<uint32_t>& path) {
    // depth counts composite levels from the glyph looked up, so at most maxCompositeDepth levels
    // are walked.
    if (depth >= maxCompositeDepth)
        return fail("composite glyphs nested too deeply");
    size_t p = g + 10;
    auto inside = [&](size_t n) { return p <= end && n <= end - p; };
    for (int more = 1; more;) {
        if (!inside(4))
            return fail("a component is cut short");
        const uint16_t flags = u16(p);
        const uint16_t component = u16(p + 2);
        p += 4;
        if (!(flags & 2))
            return fail("a component placed by matching points, which the reader cannot do");
        // Bit 1 picks 16-bit arguments over 8-bit; then 8 adds one 2-byte scale, 64 two and 128
        // four: flags 1 | 64 need 8 bytes.
        size_t args = (flags & 1) ? 4 : 2;
        if (flags & 8)
            args += 2;
        else if (flags & 64)
            args += 4;
        else if (flags & 128)
            args += 8;
        if (!inside(args))
            return fail("a component is cut short");
        p += args;
        // Through glyph, so each component's index, cycle and outline are checked like any other
        // glyph.
        if (!glyph(component, depth + 1, path))
            return false;
        // Bit 32 says another component follows.
        more = flags & 32;
    }
    return true;
}

bool Check::run() {
    // A null pointer fails before size is looked at.
    if (!data)
        return fail("empty");
    if (!directory())
        return false;
    if (head.length < 54)
        return fail("the head table is cut short");
    // The glyph index format sits at byte 50 of head, hence the 54-byte minimum above.
    locFormat = u16(head.offset + 50);
    if (locFormat > 1)
        return fail("an unknown glyph index format");
    if (maxp.length < 6)
        return fail("the maxp table is cut short");
    numGlyphs = u16(maxp.offset + 4);
    if (numGlyphs == 0)
        return fail("no glyphs");
    if (hhea.length < 36)
        return fail("the hhea table is cut short");
    // Ascent at hhea byte 4, descent at byte 6, usually negative: 800 and -200 give 1000.
    unitsHigh = int(s16(hhea.offset + 4)) - int(s16(hhea.offset + 6));
    if (unitsHigh <= 0)
        return fail("an ascent not above the descent");
    const uint32_t longMetrics = u16(hhea.offset + 34);
    if (longMetrics == 0 || longMetrics > numGlyphs)
        return fail("a metrics count outside 1 to the glyph count");
    // Long metrics take 4 bytes and the rest 2: 100 glyphs with 10 long need 40 + 180 = 220 bytes.
    if (uint64_t(longMetrics) * 4 + uint64_t(numGlyphs - longMetrics) * 2 > hmtx.length)
        return fail("the hmtx table is cut short");
    // One more entry than glyphs, since glyph g ends where g + 1 starts.
    if (uint64_t(numGlyphs + 1) * (locFormat ? 4 : 2) > loca.length)
        return fail("the loca table is cut short");

    // The character map the reader picks: the last Unicode one of the list.
    if (cmap.length < 4)
        return fail("the cmap table is cut short");
    const uint32_t maps = u16(cmap.offset + 2);
    // Each encoding record is 8 bytes after the 4-byte cmap header.
    if (uint64_t(maps) * 8 + 4 > cmap.length)
        return fail("the cmap table is cut short");
    for (uint32_t i = 0; i < maps; ++i) {
        const size_t record = cmap.offset + 4 + size_t(i) * 8;
        const uint16_t platform = u16(record), encoding = u16(record + 2);
        if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) {
            const uint32_t offset = u32(record + 4);
            // Only the subtable's start is tested here; its own reads are bounded later by need in
            // cmapLookup.
            if (offset >= cmap.length)
                return fail("a character map lies outside the cmap table");
            indexMap = cmap.offset + offset;
        }
    }
    if (indexMap == 0)
        return fail("no Unicode character map");

    // Sized before any glyph is walked, since glyph indexes it by glyph number.
    checked.assign(numGlyphs, 0);
    std::vector<uint32_t> path;
    for (int code = FontFileCheck::firstCode; code <= FontFileCheck::lastCode; ++code) {
        uint32_t index = 0;
        if (!cmapLookup(code, index))
            return false;
        // Glyph 0 is skipped, as the page skips it.
        if (index != 0 && !glyph(index, 0, path))
            return false;
    }
    return true;
}

}  // namespace

// why is written only on failure and only when it is not null.
bool FontFileCheck::check(const uint8_t* data, size_t size, std::string* why) {
    Check c(data, size);
    const bool ok = c.run();
    if (!ok && why)
        *why = c.why;
    return ok;
}
