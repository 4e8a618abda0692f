#include "platform/gl/PngFile.h"

#include "platform/os/AtomicFileWriter.h"
#include "platform/os/PlatformFailure.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace gfx {

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4)
        return PlatformFailure::fail("the picture's size and its bytes disagree");
    // The window shows no transparency, so neither does its picture: the
    // screen passes leave alpha 0 where they draw, which a viewer would show
    // as see-through. The alpha byte is dropped.
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i)
        for (size_t c = 0; c < 3; ++c)
            rgb[i * 3 + c] = rgba[i * 4 + c];
    // Rows are stored unfiltered: a little larger, but a reader (a test's
    // pixel check in plain Python) takes the pixels straight from the
    // inflated data instead of undoing a filter byte by byte.
    stbi_write_force_png_filter = 0;
    std::vector<uint8_t> png;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 3, rgb.data(), width * 3))
        return PlatformFailure::fail("the picture cannot be encoded");
    // A write that fails part way leaves the picture that was there.
    AtomicFileWriter out;
    return out.open(path) && out.write(png.data(), png.size()) && out.commit();
}

}  // namespace gfx
