#pragma once

#include <string>
#include <vector>

// The display modes a display (the graphics adapter) offers, from SDL.
// Needs SDL started (SdlVideo).
class DisplayModes {
public:
    struct Mode {
        int width = 0;
        int height = 0;
        int refreshRate = 0;  // hertz; 0 when the driver does not tell
        bool operator==(const Mode&) const = default;
    };

    static int displayCount();
    // The display's name, empty when it has none or is unknown.
    static std::string displayName(int display);

    // Every mode of the display once (SDL lists a size again per pixel
    // format), in SDL's order, largest first. When SDL lists no usable mode
    // (the offscreen driver lists one of size 0) the desktop mode stands in,
    // so an open display always has at least one. Empty, with the reason in
    // error, for an unknown display or when video is not started.
    static std::vector<Mode> list(int display);

    // The mode the desktop runs in.
    static bool desktop(int display, Mode& out);

    // The order in which modes are offered against the desktop's mode: `a`
    // goes before `b`
    //   1. when `a` fits on the desktop (its area at most the desktop's) and
    //      `b` does not;
    //   2. then when `a`'s aspect ratio is closer to the desktop's;
    //   3. then when `a` is larger;
    //   4. then when `a` refreshes faster.
    // A strict weak order: usable with std::sort.
    static bool preferredBefore(const Mode& desktopMode, const Mode& a, const Mode& b);
    // | width / height of m - the desktop's aspect ratio |; a mode of height 0
    // scores as far from the desktop as possible (infinity).
    static float aspectDistance(const Mode& desktopMode, const Mode& m);

    // list(), ordered by preferredBefore against the display's desktop mode.
    static std::vector<Mode> ordered(int display);
};
