/*
 * Checks the bytes of a DDS file and builds the list of its stored image levels. The magic and
 * header sizes are checked first, then the image size, then the pixel format, then the mip count.
 * Each level's byte range is then checked against the file before it is recorded. Every failure
 * returns through fail, which sets the optional reason.
 */
#include "render/device/DdsFile.h"

#include <cstring>

namespace {

constexpr uint32_t kMagic = 0x20534444u;  // "DDS "
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;
constexpr uint32_t DDSD_MIPMAPCOUNT = 0x20000;
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_RGB = 0x40;
constexpr uint32_t DDPF_LUMINANCE = 0x20000;
constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200;
constexpr uint32_t DDSCAPS2_VOLUME = 0x200000;

// Packs four characters with the first in the lowest byte, so the result compares equal to the
// same four bytes as read by word.
constexpr uint32_t fourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// The index-th 32-bit word from p. It uses memcpy so the bytes need no particular alignment.
uint32_t word(const uint8_t* p, size_t index) {
    uint32_t v;
    std::memcpy(&v, p + 4 * index, 4);
    return v;
}

// Always returns false, so a check can end with `return fail(...)`.
bool fail(std::string* why, const char* text) {
    if (why)
        *why = text;
    return false;
}

}  // namespace

bool DdsFile::parse(const uint8_t* data, size_t size, std::string* why) {
    // Both are reset first, so a failed parse never leaves levels or a format from an earlier
    // file.
    levels.clear();
    format = gfx::Format::Unknown;
    // 4 magic bytes plus the 124-byte header make 128 bytes, which must all be present before any
    // header word is read.
    if (size < 4 + kHeaderSize || word(data, 0) != kMagic)
        return fail(why, "not a DDS file");
    const uint8_t* h = data + 4;
    // Header words: 0 size, 1 flags, 2 height, 3 width, 4 pitch, 5 depth,
    // 6 mip count, 7..17 reserved, 18.. pixel format (8 words), 26 caps,
    // 27 caps2.
    if (word(h, 0) != kHeaderSize || word(h, 18) != kPixelFormatSize)
        return fail(why, "wrong header size");
    height = word(h, 2);
    width = word(h, 3);
    if (width == 0 || height == 0 || width > kMaxSize || height > kMaxSize)
        return fail(why, "image size out of range");
    if (word(h, 27) & (DDSCAPS2_CUBEMAP | DDSCAPS2_VOLUME))
        return fail(why, "cube maps and volumes are not supported");

    const uint32_t pfFlags = word(h, 19);
    const uint32_t pfFourCC = word(h, 20);
    const uint32_t bits = word(h, 21);
    const uint32_t rMask = word(h, 22), gMask = word(h, 23), bMask = word(h, 24), aMask = word(h, 25);
    // An unrecognised FourCC leaves the format Unknown, and the check after this chain rejects it.
    if (pfFlags & DDPF_FOURCC) {
        if (pfFourCC == fourCC('D', 'X', 'T', '1'))
            format = gfx::Format::DXT1;
        else if (pfFourCC == fourCC('D', 'X', 'T', '3'))
            format = gfx::Format::DXT3;
        else if (pfFourCC == fourCC('D', 'X', 'T', '5'))
            format = gfx::Format::DXT5;
    } else if (pfFlags & DDPF_RGB) {
        const bool alpha = (pfFlags & DDPF_ALPHAPIXELS) != 0;
        // The masks must match exactly. A 32-bit BGR layout without a valid alpha mask becomes
        // BGRX8, while the RGB order is accepted only with alpha.
        if (bits == 32 && rMask == 0x00FF0000u && gMask == 0x0000FF00u && bMask == 0x000000FFu)
            format = alpha && aMask == 0xFF000000u ? gfx::Format::BGRA8 : gfx::Format::BGRX8;
        else if (bits == 32 && rMask == 0x000000FFu && gMask == 0x0000FF00u && bMask == 0x00FF0000u && alpha &&
                 aMask == 0xFF000000u)
            format = gfx::Format::RGBA8;
        else if (bits == 24 && rMask == 0x00FF0000u && gMask == 0x0000FF00u && bMask == 0x000000FFu)
            format = gfx::Format::BGR8;
    } else if ((pfFlags & DDPF_LUMINANCE) && bits == 8) {
        format = gfx::Format::L8;
    }
    if (format == gfx::Format::Unknown)
        return fail(why, "unsupported pixel format");

    // The stored count is used only when its flag is set, and a stored 0 means one level.
    uint32_t mipCount = (word(h, 1) & DDSD_MIPMAPCOUNT) ? word(h, 6) : 1;
    if (mipCount == 0)
        mipCount = 1;
    // One level for each halving of the larger side down to 1: 256x64 halves 256, 128, ..., 2 (8
    // times), giving 9 levels.
    uint32_t maxLevels = 1;
    for (uint32_t s = width > height ? width : height; s > 1; s >>= 1)
        ++maxLevels;
    if (mipCount > maxLevels)
        return fail(why, "more mip levels than the size allows");

    size_t pos = 4 + kHeaderSize;
    uint32_t w = width, hgt = height;
    for (uint32_t level = 0; level < mipCount; ++level) {
        const size_t bytes = gfx::levelBytes(format, w, hgt);
        // Written as a subtraction so pos + bytes cannot overflow. pos never exceeds size, because
        // it starts at 128 (checked above) and grows only by amounts that fit.
        if (bytes > size - pos)
            return fail(why, "image data cut short");
        levels.push_back(Level{w, hgt, pos, bytes});
        pos += bytes;
        // Each side halves but stays at least 1: 5x3 gives 2x1, then 1x1.
        w = w > 1 ? w / 2 : 1;
        hgt = hgt > 1 ? hgt / 2 : 1;
    }
    return true;
}
