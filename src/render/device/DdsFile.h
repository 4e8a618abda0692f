#pragma once

#include "platform/gl/GfxTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads the bytes of a DDS texture file: 2-D images in the formats our
// content tools write (A8R8G8B8, X8R8G8B8, A8B8G8R8, R8G8B8, L8, DXT1, DXT3,
// DXT5), with or without a stored mip chain. Sizes, the mip count and every
// level are checked against the bytes that are really there; cube maps,
// volumes and extended headers are refused.
class DdsFile {
public:
    static constexpr uint32_t kMaxSize = 16384;

    struct Level {
        uint32_t width;
        uint32_t height;
        size_t offset;  // into the file's bytes
        size_t size;
    };

    // False, with a short reason in `why`, for a file that is not one of the
    // above. The levels point into `data`, which must outlive their use.
    bool parse(const uint8_t* data, size_t size, std::string* why = nullptr);

    uint32_t width = 0;
    uint32_t height = 0;
    gfx::Format format = gfx::Format::Unknown;
    std::vector<Level> levels;  // the stored levels, largest first
};
