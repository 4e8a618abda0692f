#pragma once

#include "render/device/GraphicsAdapterSystem.h"

#include <cstdint>

// The order of display modes against the desktop's mode: `a` goes before `b`
//   1. when `a` fits on the desktop (its area at most the desktop's) and `b`
//      does not;
//   2. then when `a`'s aspect ratio is closer to the desktop's;
//   3. then when `a` is larger;
//   4. then when `a` refreshes faster.
// So the list starts with the modes that fit, closest aspect ratio first,
// among those the largest, among those the fastest; the modes larger than the
// desktop follow in the same inner order. A strict weak order: usable with
// std::sort.
class ModeComparator {
public:
    // Against the desktop mode of the first display (all zeros when video is
    // not started: then every mode counts as too large and only the inner
    // order applies).
    ModeComparator();
    explicit ModeComparator(const GraphicsAdapterSystem::DisplayMode& desktopMode);

    // | width / height of m - desktopAspect |; a mode of height 0 scores as far
    // from the desktop as possible.
    float aspectScore(const GraphicsAdapterSystem::DisplayMode& m) const;
    bool operator()(const GraphicsAdapterSystem::DisplayMode& a, const GraphicsAdapterSystem::DisplayMode& b) const;

    GraphicsAdapterSystem::DisplayMode desktop;
    float desktopAspect;
    int64_t desktopArea;
};
