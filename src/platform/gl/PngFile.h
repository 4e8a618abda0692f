#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gfx {

// Writes RGBA bytes (rows top first, width * 4 bytes each) as an opaque RGB
// PNG file (the alpha bytes are dropped), in place of a file of that name
// only once all of it is written (see AtomicFileWriter); false, with the
// reason in PlatformFailure and the old file as it was, when it cannot be
// written. Used for screenshots of the back buffer (see GraphicsSystem2's
// KIVRA_SCREENSHOT).
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace gfx
