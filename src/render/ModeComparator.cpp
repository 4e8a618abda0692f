/*
 * Orders display modes by how well each suits the primary desktop, for use as a sort comparator
 * that puts the best mode first. The constructor caches the desktop's aspect ratio and pixel area.
 * operator() ranks modes that fit within the desktop area ahead of larger ones. Ties go to the
 * closer aspect ratio, then the larger area, then the higher refresh rate.
 */
#include "render/ModeComparator.h"

#include "platform/DisplayModes.h"

#include <cmath>
#include <limits>

namespace {
// The product is taken in 64 bits so that large widths times heights cannot overflow an int.
int64_t area(const GraphicsAdapterSystem::DisplayMode& m) {
    return static_cast<int64_t>(m.width) * static_cast<int64_t>(m.height);
}

GraphicsAdapterSystem::DisplayMode primaryDesktop() {
    DisplayModes::Mode mode;
    DisplayModes::desktop(0, mode);
    return GraphicsAdapterSystem::DisplayMode{mode.height, mode.width, mode.refreshRate};
}
}

ModeComparator::ModeComparator()
    : ModeComparator(primaryDesktop()) {
}

ModeComparator::ModeComparator(const GraphicsAdapterSystem::DisplayMode& desktopMode)
    : desktop(desktopMode),
      desktopAspect(desktopMode.height != 0
                        ? static_cast<float>(desktopMode.width) / static_cast<float>(desktopMode.height)
                        : 0.0f),
      desktopArea(area(desktopMode)) {
}

float ModeComparator::aspectScore(const GraphicsAdapterSystem::DisplayMode& m) const {
    // A mode with height 0 gets an infinite score and sorts after every mode with a real aspect in
    // its fit group.
    if (m.height == 0)
        return std::numeric_limits<float>::infinity();
    return std::fabs(static_cast<float>(m.width) / static_cast<float>(m.height) - desktopAspect);
}

bool ModeComparator::operator()(const GraphicsAdapterSystem::DisplayMode& a,
                                const GraphicsAdapterSystem::DisplayMode& b) const {
    // With a 1920x1080 desktop (area 2073600), 1280x720 fits, so it comes before 2560x1440.
    const bool aFits = area(a) <= desktopArea;
    const bool bFits = area(b) <= desktopArea;
    if (aFits != bFits)
        return aFits;

    const float aScore = aspectScore(a);
    const float bScore = aspectScore(b);
    // On a 16:9 desktop (about 1.778), 1280x720 scores about 0 and 1280x1024 scores 0.528, so
    // 1280x720 comes first.
    if (bScore > aScore)
        return true;
    if (aScore > bScore)
        return false;

    if (area(a) != area(b))
        return area(a) > area(b);
    // Equal modes return false, which keeps the ordering strict.
    return a.refreshRate > b.refreshRate;
}
