/*
 * Writes the back buffer to a PNG file once, at a frame chosen through environment variables, or
 * on demand through write.
 */
#include "render/device/FrameScreenshot.h"

#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "platform/gl/GfxDevice.h"
#include "platform/gl/PngFile.h"
#include "platform/os/PlatformFailure.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

void FrameScreenshot::takeIfAsked(gfx::Device* device) {
    // Static, so the variable is read once per process.
    static const char* path = std::getenv("KIVRA_SCREENSHOT");
    if (!path || !*path)
        return;
    static const long wanted = [] {
        const char* frame = std::getenv("KIVRA_SCREENSHOT_FRAME");
        // A value that is not a number gives 0 from atol and is raised to 1, so the first frame is
        // taken.
        return frame ? std::max(1L, std::atol(frame)) : 120L;
    }();
    // The counter keeps rising past the wanted frame, so it matches exactly once and only one
    // picture is written.
    if (++presentedFrames != wanted)
        return;
    if (write(device, path))
        KV_LOG(Logger_::I_INFO, formatText("Screenshot of frame %d written to %s.", wanted, path));
}

bool FrameScreenshot::write(gfx::Device* device, const std::string& path) {
    if (!device) {
        KV_LOG(Logger_::I_ERROR, formatText("The screenshot %s could not be taken: no graphics device.", path));
        return false;
    }
    gfx::Surface* back = device->backBuffer();
    const gfx::SurfaceDesc desc = device->describe(back);
    // The whole back buffer is read from its origin, with its size taken from the device's
    // description of it.
    const std::vector<uint8_t> pixels = device->readPixels(back, 0, 0, desc.width, desc.height);
    if (gfx::writePng(path, desc.width, desc.height, pixels))
        return true;
    KV_LOG(Logger_::I_ERROR, formatText("The screenshot %s could not be written: %s.", path, PlatformFailure::last()));
    return false;
}
