#pragma once

#include <string>

namespace gfx {
class Device;
}

// A picture of one presented frame, for tests and bug reports:
// KIVRA_SCREENSHOT=<file.png> names the file and KIVRA_SCREENSHOT_FRAME the
// frame (the 120th by default, counted from the first present). Both are
// read once per process; without KIVRA_SCREENSHOT nothing is counted.
class FrameScreenshot {
public:
    // Called before each present: counts the frame and writes the back
    // buffer when it is the one asked for.
    void takeIfAsked(gfx::Device* device);
    // Writes the back buffer as it stands to a PNG file; false, logged, when
    // there is no device or the file cannot be written.
    static bool write(gfx::Device* device, const std::string& path);

private:
    long presentedFrames = 0;
};
