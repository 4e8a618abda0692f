#pragma once

// The window's picture in a drawn test: what the last frames left on the
// screen target.

#include "support/TestHelpers.h"

#include "core/system/SystemSystem.h"
#include "core/window/WindowSystem2.h"
#include "platform/gl/GfxDevice.h"
#include "render/device/GraphicsSystem2.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace frametest {

// The whole picture, four bytes (RGBA) a pixel, rows from the bottom; empty,
// and a failure, without a screen.
inline std::vector<uint8_t> screenPicture() {
    GraphicsSystem2* graphics = GraphicsSystem2::current();
    WindowSystem2* window = getSystemDeref<WindowSystem2>();
    if (graphics && window) {
        const auto it = graphics->getRenderTargets().find(testhelpers::str("screen"));
        if (it != graphics->getRenderTargets().end())
            return graphics->getDevice()->readPixels(it->second.surf, 0, 0, int(window->getWidth()),
                                                     int(window->getHeight()));
    }
    ADD_FAILURE() << "no screen";
    return {};
}

}  // namespace frametest
