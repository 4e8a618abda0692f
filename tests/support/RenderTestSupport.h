#pragma once

// The renderer under test: a system registry with the game window on SDL's
// offscreen driver (resized small, for a fast software rasteriser), the
// graphics system on an offscreen OpenGL context, and a working folder laid
// out like the game's (bin/, assets/shaders -> the project's effects,
// assets/models and assets/textures of the test's own).

#include "support/GameFolderSupport.h"

#include "core/io/AssetSystem.h"
#include "core/system/SystemSystem.h"
#include "core/window/WindowSystem2.h"
#include "platform/gl/GfxDevice.h"
#include "platform/input/EventPump.h"
#include "render/device/GraphicsSystem2.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace rendertest {

inline std::filesystem::path makeAssetFolder() {
    namespace fs = std::filesystem;
    std::string pattern = "/tmp/kivra-render-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return fs::path();
    const fs::path root = pattern;
    fs::create_directories(root / "bin");
    fs::create_directories(root / "assets" / "models");
    fs::create_directories(root / "assets" / "textures");
    fs::create_symlink(gameRoot() / "assets" / "shaders", root / "assets" / "shaders");
    return root;
}

inline void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class RenderTest : public ::testing::Test {
protected:
    static constexpr int Width = 160;
    static constexpr int Height = 120;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        root = makeAssetFolder();
        ASSERT_FALSE(root.empty());
        previousDir = std::filesystem::current_path();
        std::filesystem::current_path(root / "bin");
        SystemSystem::bootstrap();
        window = getSystemDeref<WindowSystem2>();
        ASSERT_NE(window, nullptr);
        resizeWindow(Width, Height);
        graphics = getSystemDeref<GraphicsSystem2>();
        ASSERT_NE(graphics, nullptr);
        device = graphics->getDevice();
        ASSERT_NE(device, nullptr);
    }

    void TearDown() override {
        SystemSystem::shutdown();
        std::filesystem::current_path(previousDir);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // The window reports a new client size, as the desktop would.
    void resizeWindow(int w, int h) {
        PlatformEvent e;
        e.type = PlatformEvent::Type::WindowResized;
        e.width = w;
        e.height = h;
        window->wndProc(e);
    }

    gfx::Surface* target(const char* name) {
        auto it = graphics->getRenderTargets().find(String::copyFrom(name));
        return it == graphics->getRenderTargets().end() ? nullptr : it->second.surf;
    }

    // RGBA bytes of one pixel of a target ("screen" and other 8-bit ones).
    std::vector<uint8_t> pixel(const char* name, int x, int y) { return device->readPixels(target(name), x, y, 1, 1); }
    std::vector<float> pixelF(const char* name, int x, int y) {
        return device->readPixelsFloat(target(name), x, y, 1, 1);
    }

    std::filesystem::path root;
    std::filesystem::path previousDir;
    WindowSystem2* window = nullptr;
    GraphicsSystem2* graphics = nullptr;
    gfx::Device* device = nullptr;
};

}  // namespace rendertest
