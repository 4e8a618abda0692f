#pragma once

#include "platform/gl/GfxTypes.h"

#include <memory>
#include <vector>

// The resources behind the opaque handles of GfxTypes.h, shared by the
// device and its effects. Object names are the driver's, as plain numbers.
namespace gfx {

struct Surface {
    enum class Kind { TextureLevel, Renderbuffer };
    Kind kind = Kind::TextureLevel;
    unsigned name = 0;  // the texture's, or the renderbuffer's
    int level = 0;
    int width = 0;
    int height = 0;
    Format format = Format::Unknown;
};

struct Texture {
    unsigned name = 0;
    int width = 0;
    int height = 0;
    int levels = 1;
    Format format = Format::Unknown;
    // Every texel of every level holds the same bytes (a plain black or flat
    // normal map): any filter reads that one value, so the effects sample it
    // with the cheapest one.
    bool flat = false;
    std::vector<std::unique_ptr<Surface>> surfaces;  // per level, made on request
};

struct Buffer {
    unsigned name = 0;
    size_t size = 0;
    bool dynamic = false;
    bool index = false;
    bool mapped = false;
};

struct Layout {
    std::vector<Attrib> attribs;
};

}  // namespace gfx
