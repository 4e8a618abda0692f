/*
 * Starts the video system and keeps it running until shutdown. At start-up it picks the adapter
 * and device type, logging each display. The display mode list is read from the platform anew on
 * each query and sorted against the desktop mode. The per-index getters go through modeAt, which
 * checks the index against a fresh list.
 */
#include "render/device/GraphicsAdapterSystem.h"

#include "core/base/Assertions.h"
#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "platform/os/PlatformFailure.h"
#include "platform/window/DisplayModes.h"
#include "platform/window/SdlVideo.h"
#include "render/device/ModeComparator.h"

#include <algorithm>
#include <string>

// Adapter 0 with the hardware device until systemStartup makes its choice.
GraphicsAdapterSystem::GraphicsAdapterSystem() : adapterID(0), devType(DEVTYPE_HAL), videoStarted(false) {}

GraphicsAdapterSystem::~GraphicsAdapterSystem() {
    // A system murdered without its shutdown still gives video back.
    if (videoStarted)
        SdlVideo::stop();
}

void GraphicsAdapterSystem::systemStartup() {
    if (!videoStarted) {
        // Video is started only once; a repeated startup keeps the running instance.
        videoStarted = SdlVideo::start();
        if (!videoStarted) {
            KV_LOG(Logger_::I_ERROR, formatText("Could not start video: %s", PlatformFailure::last()));
            // videoStarted is false here, so the assertion always fires, after the platform reason
            // has been logged.
            KV_CRITICAL_ASSERT(videoStarted, "Unable to create Direct3D9 object");
        }
    }

    KV_LOG(Logger_::I_INFO, "Available graphics adapters:");
    // The choice is reset on every start-up, so a previous run's pick does not carry over.
    adapterID = 0;
    devType = DEVTYPE_HAL;
    const std::string driver = SdlVideo::driverName();
    const int count = DisplayModes::displayCount();
    for (int i = 0; i < count; ++i) {
        const std::string description = DisplayModes::displayName(i);
        KV_LOG(Logger_::I_INFO, formatText("%i: desc=%s, drv=%s", i, description, driver));
        // Each matching adapter overwrites the choice, so the last one wins.
        if (description.find("PerfHUD") != std::string::npos) {
            adapterID = static_cast<uint32_t>(i);
            devType = DEVTYPE_REF;
        }
    }
}

void GraphicsAdapterSystem::systemShutdown() {
    if (videoStarted) {
        videoStarted = false;
        SdlVideo::stop();
    }
}

System::DependencyList GraphicsAdapterSystem::systemDependencies() {
    return DependencyList();
}

GraphicsAdapterSystem::ModeList GraphicsAdapterSystem::enumDisplayModes() const {
    const std::vector<DisplayModes::Mode> modes = DisplayModes::list(static_cast<int>(adapterID));
    // An empty list is fatal, so callers never see an empty mode list.
    if (modes.empty())
        KV_FATAL(formatText("Error while enumerating display modes\n\n%s", PlatformFailure::last()));

    ModeList list;
    list.reserve(modes.size());
    for (const DisplayModes::Mode& mode : modes)
        list.push_back(DisplayMode{mode.height, mode.width, mode.refreshRate});

    DisplayModes::Mode desktop;
    DisplayModes::desktop(static_cast<int>(adapterID), desktop);
    // The comparator holds the desktop mode as its reference for ordering.
    std::sort(list.begin(), list.end(),
              ModeComparator(DisplayMode{desktop.height, desktop.width, desktop.refreshRate}));
    return list;
}

uint32_t GraphicsAdapterSystem::getNumDisplayModes() {
    return static_cast<uint32_t>(enumDisplayModes().size());
}

bool GraphicsAdapterSystem::modeAt(int modeNum, DisplayMode& out, const char* what) const {
    // The list is enumerated anew for each lookup, so an index refers to the current ordering.
    const ModeList modes = enumDisplayModes();
    // For an index out of range, this check logs a warning and returns false, so the line after it
    // reads only valid positions.
    KV_CHECK_LOG(!(modeNum < 0 || static_cast<size_t>(modeNum) >= modes.size()), Logger_::I_WARNING, false,
                 "GraphicsAdapterSystem::%s: no display mode %i (there are %u).", what, modeNum, modes.size());
    out = modes[static_cast<size_t>(modeNum)];
    return true;
}

int GraphicsAdapterSystem::getDisplayModeHeight(int modeNum) {
    DisplayMode mode{};
    return modeAt(modeNum, mode, "getDisplayModeHeight") ? mode.height : 0;
}

int GraphicsAdapterSystem::getDisplayModeWidth(int modeNum) {
    DisplayMode mode{};
    return modeAt(modeNum, mode, "getDisplayModeWidth") ? mode.width : 0;
}

int GraphicsAdapterSystem::getDisplayModeRefreshRate(int modeNum) {
    DisplayMode mode{};
    return modeAt(modeNum, mode, "getDisplayModeRefreshRate") ? mode.refreshRate : 0;
}
