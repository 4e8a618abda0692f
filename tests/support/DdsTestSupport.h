#pragma once

// DDS files made by tests: uncompressed A8R8G8B8 (bytes B, G, R, A) with any
// number of stored levels, and DXT1.

#include <cstdint>
#include <cstring>
#include <vector>

namespace ddstest {

inline void putWord(std::vector<uint8_t>& b, size_t offset, uint32_t v) {
    std::memcpy(b.data() + offset, &v, 4);
}
inline uint32_t readWord(const std::vector<uint8_t>& b, size_t offset) {
    uint32_t v;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

inline std::vector<uint8_t> solid(int w, int h, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    std::vector<uint8_t> out;
    for (int i = 0; i < w * h; ++i)
        out.insert(out.end(), {b, g, r, a});
    return out;
}

inline std::vector<uint8_t> header(uint32_t w, uint32_t h, uint32_t mips) {
    std::vector<uint8_t> out(128, 0);
    putWord(out, 0, 0x20534444u);
    putWord(out, 4, 124);
    putWord(out, 8, 0x1007u | (mips > 1 ? 0x20000u : 0u));
    putWord(out, 12, h);
    putWord(out, 16, w);
    putWord(out, 28, mips);
    putWord(out, 4 + 72, 32);
    putWord(out, 4 + 104, 0x1000);
    return out;
}

// Levels largest first, each w x h texels of B, G, R, A bytes, rows top first.
inline std::vector<uint8_t> bgraFile(uint32_t w, uint32_t h, const std::vector<std::vector<uint8_t>>& levels) {
    std::vector<uint8_t> out = header(w, h, uint32_t(levels.size()));
    putWord(out, 4 + 76, 0x41);  // RGB with alpha
    putWord(out, 4 + 84, 32);
    putWord(out, 4 + 88, 0x00FF0000u);
    putWord(out, 4 + 92, 0x0000FF00u);
    putWord(out, 4 + 96, 0x000000FFu);
    putWord(out, 4 + 100, 0xFF000000u);
    for (const auto& level : levels)
        out.insert(out.end(), level.begin(), level.end());
    return out;
}

inline std::vector<uint8_t> dxt1File(uint32_t w, uint32_t h, const std::vector<uint8_t>& blocks) {
    std::vector<uint8_t> out = header(w, h, 1);
    putWord(out, 4 + 76, 0x4);
    std::memcpy(out.data() + 4 + 80, "DXT1", 4);
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}

}  // namespace ddstest
