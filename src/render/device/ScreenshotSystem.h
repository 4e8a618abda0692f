#pragma once

#include "core/base/ErrorCode.h"
#include "core/base/String.h"
#include "core/system/System.h"
#include "reflection/runtime/EnableReflector.h"

// Writes what the game drew as a PNG file: when the environment names a file
// in KIVRA_SCREENSHOT, the picture of frame KIVRA_SCREENSHOT_FRAME (60 when
// not given) is read back from the back buffer after the frame's drawing and
// before it is shown, and written there; with KIVRA_SCREENSHOT_QUIT set the
// program then ends its main loop. Meant for headless runs (Xvfb) and
// checks of the picture.
class ScreenshotSystem : public System {
    ENABLE_REFLECTOR_AND_DC(ScreenshotSystem)
public:
    void systemStartup() override;
    void systemShutdown() override;
    // GraphicsSystem2.
    DependencyList systemDependencies() override;
    UpdaterSet getUpdaters() override;

    // Counts the frame; the frame asked for is written.
    ErrorCode afterFrame();

    // The back buffer as an RGB PNG file; false, with the reason in the log,
    // when it cannot be read or written.
    static bool writeBackBuffer(const String& path);

protected:
    ScreenshotSystem();
    ~ScreenshotSystem() override;

private:
    String path;
    int frameWanted;
    int frameCount;
    bool quitAfter;
};
