/*
 * Takes one screenshot per run. systemStartup reads the settings from the environment, and
 * afterFrame runs once per frame and counts frames. On the wanted frame, writeBackBuffer reads the
 * device's back buffer, drops alpha and writes a PNG through stb_image_write.
 */
#include "render/device/ScreenshotSystem.h"

#include "core/base/Logger.h"
#include "core/system/SystemSystem.h"
#include "platform/gl/GfxDevice.h"
#include "render/device/GraphicsSystem2.h"

#include <boost/format.hpp>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

ScreenshotSystem::ScreenshotSystem() : frameWanted(60), frameCount(0), quitAfter(false) {}

ScreenshotSystem::~ScreenshotSystem() = default;

void ScreenshotSystem::systemStartup() {
    // Without KIVRA_SCREENSHOT the path stays empty and afterFrame does nothing.
    if (const char* p = std::getenv("KIVRA_SCREENSHOT"))
        path = String::copyFrom(p);
    if (const char* f = std::getenv("KIVRA_SCREENSHOT_FRAME"))
        frameWanted = std::max(1, std::atoi(f));
    // Only presence counts: the variable set to an empty value still ends the loop.
    quitAfter = std::getenv("KIVRA_SCREENSHOT_QUIT") != nullptr;
}

void ScreenshotSystem::systemShutdown() {}

System::DependencyList ScreenshotSystem::systemDependencies() {
    return DependencyList{ReflectorPtr(GraphicsSystem2::staticType)};
}

UpdaterSet ScreenshotSystem::getUpdaters() {
    UpdaterSet updaters;
    // After GraphicsSystem2::endFrame, before it shows the frame.
    updaters.insert(Updater("ScreenshotSystem::afterFrame"_s, bind("afterFrame"_s), 90500000, true));
    return updaters;
}

ErrorCode ScreenshotSystem::afterFrame() {
    if (path.empty() || frameCount > frameWanted)
        return ErrorCode(ErrorCode::SUCCESS);
    // With frameWanted 3, calls one and two raise the count to 1 and 2, and the third reaches 3
    // and writes. The extra increment below makes it 4, so every later call leaves at the first
    // test and no frame is tried twice.
    if (++frameCount == frameWanted) {
        if (writeBackBuffer(path))
            KV_LOG(Logger_::I_INFO,
                   boost::format("Screenshot of frame %d written to %s.") % frameWanted % path.toCString());
        ++frameCount;
        // Quitting follows the attempt even when the write failed.
        if (quitAfter)
            SystemSystem::setMainLoopRunning(false);
    }
    return ErrorCode(ErrorCode::SUCCESS);
}

bool ScreenshotSystem::writeBackBuffer(const String& file) {
    GraphicsSystem2* graphics = getSystemDeref<GraphicsSystem2>();
    gfx::Device* device = graphics ? graphics->getDevice() : nullptr;
    if (!device || !device->backBuffer()) {
        KV_LOG(Logger_::I_ERROR, boost::format("Screenshot %s: no graphics device.") % file.toCString());
        return false;
    }
    gfx::Surface* screen = device->backBuffer();
    const gfx::SurfaceDesc desc = device->describe(screen);
    const std::vector<uint8_t> rgba = device->readPixels(screen, 0, 0, desc.width, desc.height);
    // The read must give exactly 4 bytes per pixel; 640 by 480 must give 1,228,800 bytes.
    if (desc.width <= 0 || desc.height <= 0 || rgba.size() != size_t(desc.width) * size_t(desc.height) * 4) {
        KV_LOG(Logger_::I_ERROR, boost::format("Screenshot %s: the back buffer could not be read.") % file.toCString());
        return false;
    }
    std::vector<uint8_t> rgb(size_t(desc.width) * size_t(desc.height) * 3);
    // Pixel i keeps bytes 4i to 4i+2 as 3i to 3i+2, and the fourth, alpha, is dropped.
    for (size_t i = 0, n = size_t(desc.width) * size_t(desc.height); i < n; ++i)
        for (size_t c = 0; c < 3; ++c)
            rgb[i * 3 + c] = rgba[i * 4 + c];
    if (!stbi_write_png(file.toCString(), desc.width, desc.height, 3, rgb.data(), desc.width * 3)) {
        KV_LOG(Logger_::I_ERROR, boost::format("Screenshot %s: the file could not be written.") % file.toCString());
        return false;
    }
    return true;
}
