/*
 * Gives the byte sizes of texture formats and the fixed attribute locations that vertex layouts
 * and shaders share; Unknown and unlisted formats size as 0.
 */
#include "platform/gl/GfxTypes.h"

namespace gfx {

size_t blockBytes(Format f) {
    switch (f) {
        case Format::DXT1:
            return 8;
        case Format::DXT3:
        case Format::DXT5:
            return 16;
        default:
            return 0;
    }
}

size_t texelBytes(Format f) {
    switch (f) {
        case Format::RGBA8:
        case Format::BGRA8:
        case Format::BGRX8:
        case Format::R32F:
        case Format::D24S8:
            return 4;
        case Format::BGR8:
            return 3;
        case Format::L8:
            return 1;
        case Format::RGBA16F:
            return 8;
        default:
            return 0;
    }
}

size_t levelBytes(Format f, uint32_t w, uint32_t h) {
    // Compressed sizes round each side up to whole 4x4 blocks: DXT1 at 5x3 is 2 * 1 blocks of 8
    // bytes, so 16 bytes.
    if (const size_t block = blockBytes(f))
        return size_t((w + 3) / 4) * size_t((h + 3) / 4) * block;
    return size_t(w) * size_t(h) * texelBytes(f);
}

int attribLocation(Semantic s, int index) {
    switch (s) {
        case Semantic::Position:
            return 0;
        case Semantic::Normal:
            return 1;
        case Semantic::Tangent:
            return 2;
        case Semantic::Bitangent:
            return 3;
        default:
            // Every semantic past Bitangent lands at 4 + index, so texture coordinate 2 gets
            // location 6.
            return 4 + index;
    }
}

}  // namespace gfx
