/*
 * Reads a display's modes from SDL and orders them for choosing a resolution. list keeps each
 * distinct usable mode, and falls back to the desktop mode when none is usable. desktop reads the
 * desktop mode, and falls back to the current mode. ordered sorts the result of list with
 * preferredBefore against the desktop mode. checkDisplay guards the SDL queries in list and
 * desktop against video not being started or an index out of range, and records the reason in
 * PlatformFailure.
 */
#include "platform/window/DisplayModes.h"

#include "platform/os/PlatformFailure.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {
bool checkDisplay(int display) {
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return PlatformFailure::fail("Video is not started");
    const int count = SDL_GetNumVideoDisplays();
    // With 2 displays, 0 and 1 pass and 2 fails; a negative count from SDL is reported as 0 in the
    // message.
    if (display < 0 || display >= count)
        return PlatformFailure::fail("No display " + std::to_string(display) + " (there are " +
                                     std::to_string(std::max(count, 0)) + ")");
    return true;
}

bool usable(const SDL_DisplayMode& mode) {
    return mode.w > 0 && mode.h > 0;
}
}

int DisplayModes::displayCount() {
    return SDL_WasInit(SDL_INIT_VIDEO) ? std::max(SDL_GetNumVideoDisplays(), 0) : 0;
}

std::vector<DisplayModes::Mode> DisplayModes::list(int display) {
    std::vector<Mode> modes;
    if (!checkDisplay(display))
        return modes;

    const int count = SDL_GetNumDisplayModes(display);
    for (int index = 0; index < count; ++index) {
        SDL_DisplayMode sdlMode{};
        if (SDL_GetDisplayMode(display, index, &sdlMode) != 0 || !usable(sdlMode))
            continue;
        const Mode mode{sdlMode.w, sdlMode.h, sdlMode.refresh_rate};
        // Modes that differ only in pixel format compare equal, because Mode holds just size and
        // rate, so only the first one seen is kept.
        if (std::find(modes.begin(), modes.end(), mode) == modes.end())
            modes.push_back(mode);
    }

    Mode fallback;
    if (modes.empty() && desktop(display, fallback))
        modes.push_back(fallback);
    return modes;
}

bool DisplayModes::desktop(int display, Mode& out) {
    out = Mode{};
    if (!checkDisplay(display))
        return false;
    SDL_DisplayMode sdlMode{};
    // The current mode stands in when the desktop mode cannot be read or has zero size; the call
    // fails only when both do.
    if ((SDL_GetDesktopDisplayMode(display, &sdlMode) != 0 || !usable(sdlMode)) &&
        (SDL_GetCurrentDisplayMode(display, &sdlMode) != 0 || !usable(sdlMode))) {
        return PlatformFailure::fail(std::string("Could not read the desktop's display mode: ") + SDL_GetError());
    }
    out = Mode{sdlMode.w, sdlMode.h, sdlMode.refresh_rate};
    return true;
}

namespace {
int64_t area(const DisplayModes::Mode& m) {
    // Widened to 64 bits so the product of two large int sides cannot overflow.
    return static_cast<int64_t>(m.width) * static_cast<int64_t>(m.height);
}
}

float DisplayModes::aspectDistance(const Mode& desktopMode, const Mode& m) {
    if (m.height == 0)
        return std::numeric_limits<float>::infinity();
    // A desktop of height 0 gives aspect 0, so each mode's distance is then just its own
    // width-to-height ratio.
    const float desktopAspect =
        desktopMode.height != 0 ? static_cast<float>(desktopMode.width) / static_cast<float>(desktopMode.height) : 0.0f;
    return std::fabs(static_cast<float>(m.width) / static_cast<float>(m.height) - desktopAspect);
}

bool DisplayModes::preferredBefore(const Mode& desktopMode, const Mode& a, const Mode& b) {
    // Against a 1920x1080 desktop, 2560x1440 does not fit, so 1280x1024 (aspect 1.25, distance
    // about 0.53) still goes before it; among modes that fit, 1280x720 (distance 0) goes before
    // 1280x1024.
    const int64_t desktopArea = area(desktopMode);
    const bool aFits = area(a) <= desktopArea;
    const bool bFits = area(b) <= desktopArea;
    if (aFits != bFits)
        return aFits;

    const float aScore = aspectDistance(desktopMode, a);
    const float bScore = aspectDistance(desktopMode, b);
    if (bScore > aScore)
        return true;
    if (aScore > bScore)
        return false;

    if (area(a) != area(b))
        return area(a) > area(b);
    return a.refreshRate > b.refreshRate;
}

std::vector<DisplayModes::Mode> DisplayModes::ordered(int display) {
    std::vector<Mode> modes = list(display);
    Mode desktopMode;
    // If desktop fails, desktopMode stays all zero, so no sized mode fits and the order rests on
    // each mode's own ratio, narrowest first, then on size and rate.
    desktop(display, desktopMode);
    std::sort(modes.begin(), modes.end(),
              [&desktopMode](const Mode& a, const Mode& b) { return preferredBefore(desktopMode, a, b); });
    return modes;
}

std::string DisplayModes::displayName(int display) {
    const char* name = SDL_GetDisplayName(display);
    return name ? std::string(name) : std::string();
}
