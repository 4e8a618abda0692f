/*
 * Orders display modes against a desktop mode, taken from the first display or given by the
 * caller. Both the comparison and the aspect score convert each mode to the platform's mode type
 * and defer to DisplayModes.
 */
#include "render/device/ModeComparator.h"

#include "platform/window/DisplayModes.h"

namespace {
// Widened to 64 bits before multiplying so width times height cannot overflow int.
int64_t area(const GraphicsAdapterSystem::DisplayMode& m) {
    return static_cast<int64_t>(m.width) * static_cast<int64_t>(m.height);
}

GraphicsAdapterSystem::DisplayMode primaryDesktop() {
    DisplayModes::Mode mode;
    DisplayModes::desktop(0, mode);
    return GraphicsAdapterSystem::DisplayMode{mode.height, mode.width, mode.refreshRate};
}
}

ModeComparator::ModeComparator() : ModeComparator(primaryDesktop()) {}

// A zero-height desktop leaves desktopAspect at 0 instead of dividing by zero.
ModeComparator::ModeComparator(const GraphicsAdapterSystem::DisplayMode& desktopMode)
    : desktop(desktopMode),
      desktopAspect(desktopMode.height != 0
                        ? static_cast<float>(desktopMode.width) / static_cast<float>(desktopMode.height)
                        : 0.0f),
      desktopArea(area(desktopMode)) {}

namespace {
DisplayModes::Mode platformMode(const GraphicsAdapterSystem::DisplayMode& m) {
    return DisplayModes::Mode{m.width, m.height, m.refreshRate};
}
}

float ModeComparator::aspectScore(const GraphicsAdapterSystem::DisplayMode& m) const {
    return DisplayModes::aspectDistance(platformMode(desktop), platformMode(m));
}

bool ModeComparator::operator()(const GraphicsAdapterSystem::DisplayMode& a,
                                const GraphicsAdapterSystem::DisplayMode& b) const {
    return DisplayModes::preferredBefore(platformMode(desktop), platformMode(a), platformMode(b));
}
