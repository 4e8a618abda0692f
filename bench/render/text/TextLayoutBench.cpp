// Laying out 10,000 characters of text, as the text component and the debug
// text drawer do every frame the text changes, against a plain loop that
// writes the same glyph quads for the same text without breaking it into
// words and lines. Both run in alternating batches on the same text; the
// counters give each one's time per layout and their ratio (goal: at most 2).

#include "support/InterleavedPair.h"

#include "core/memory/Allocators.h"
#include "core/system/SystemSystem.h"
#include "reflection/database/AutoReflector.h"
#include "reflection/runtime/IReflectedThing.h"
#include "render/text/FontAsset.h"
#include "render/text/FontGlyphTable.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Words of 2 to 9 letters, one space apart, a line feed every 60 or so
// characters: 10,000 characters in all.
std::string sampleText() {
    std::string s;
    const char* letters = "etaoinshrdlucmfwypvbgkqjxzETAOINSHRDLU";
    unsigned seed = 7, col = 0;
    while (s.size() < 10000) {
        seed = seed * 1103515245u + 12345u;
        const unsigned len = 2 + (seed >> 16) % 8;
        for (unsigned i = 0; i < len && s.size() < 10000; ++i)
            s += letters[(seed >> (i + 3)) % 38];
        col += len + 1;
        if (s.size() < 10000)
            s += col > 60 ? '\n' : ' ';
        if (col > 60)
            col = 0;
    }
    return s;
}

// The same quads as the layout for text that needs no wrapping, under the
// bottom anchor and left alignment: lines and glyphs counted first, then one
// pass writing into storage sized once.
void plainQuads(const std::string& s, float lineHeight, std::vector<FontAsset::GlyphVertex>& out) {
    size_t lines = 1, glyphs = 0;
    for (char c : s) {
        lines += c == '\n';
        glyphs += c != '\n' && c != ' ';
    }
    out.resize(6 * glyphs);
    FontAsset::GlyphVertex* v = out.data();
    const float cw = 0.5f * lineHeight;
    float x = 0.0f;
    float y = static_cast<float>(lines) * lineHeight;
    for (char c : s) {
        if (c == '\n') {
            x = 0.0f;
            y -= lineHeight;
            continue;
        }
        if (c == ' ') {
            x += cw;
            continue;
        }
        const unsigned g = fontglyphs::glyphCode(c);
        const float wc = static_cast<float>(fontglyphs::kWidths64[g]) / 64.0f;
        const float w = wc * cw;
        const float u0 = static_cast<float>(g % 16) * 0.0625f, u1 = (static_cast<float>(g % 16) + wc) * 0.0625f;
        const float vTop = static_cast<float>(g / 16) * 0.125f, vBottom = vTop + 0.125f;
        *v++ = {x, y, 0, u0, vBottom};
        *v++ = {x, y + lineHeight, 0, u0, vTop};
        *v++ = {x + w, y, 0, u1, vBottom};
        *v++ = {x + w, y, 0, u1, vBottom};
        *v++ = {x, y + lineHeight, 0, u0, vTop};
        *v++ = {x + w, y + lineHeight, 0, u1, vTop};
        x += w;
    }
}

void BM_TextLayoutVsPlainQuads(benchmark::State& state) {
    AutoReflector::initAutoReflector();
    SystemSystem::bootstrap();
    Handle<FontAsset> fontHandle = construct<FontAsset>(defaultAllocationCategory);
    FontAsset& font = *fontHandle.lookup();
    const std::string text = sampleText();
    const String str = String::copyFrom(text);
    const FontAsset::TextParameters params(1.0f);

    FontAsset::TextBlock block;
    std::vector<FontAsset::GlyphVertex> plain;
    plain.reserve(6 * text.size());
    // Warm both: the working storage and the outputs reach their size.
    font.layoutInto(str, params, block);
    plainQuads(text, 1.0f, plain);
    bool same = block.vertices.size() == plain.size();
    for (size_t i = 0; same && i < plain.size(); ++i) {
        const FontAsset::GlyphVertex &a = block.vertices[i], &b = plain[i];
        same = std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f && a.u == b.u && a.v == b.v;
    }
    if (!same) {
        state.SkipWithError("the two layouts disagree");
        return;
    }

    // One operation is one layout of the whole text.
    bench_pair::runInterleaved(
        state,
        [&](int64_t n) {
            for (int64_t i = 0; i < n; ++i) {
                font.layoutInto(str, params, block);
                benchmark::DoNotOptimize(block.vertices.data());
            }
        },
        [&](int64_t n) {
            for (int64_t i = 0; i < n; ++i) {
                plainQuads(text, 1.0f, plain);
                benchmark::DoNotOptimize(plain.data());
            }
        },
        4, 2.0);

    fontHandle.lookup()->murder();
    SystemSystem::shutdown();
    cremateDeadObjects();
}
BENCHMARK(BM_TextLayoutVsPlainQuads);

}  // namespace
