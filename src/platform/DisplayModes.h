#pragma once

#include <string>
#include <vector>

// The display modes a display (the graphics adapter) offers, from SDL.
// Needs SDL started (SdlVideo).
class DisplayModes
{
public:
    struct Mode
    {
        int width = 0;
        int height = 0;
        int refreshRate = 0; // hertz; 0 when the driver does not tell
        bool operator==(const Mode&) const = default;
    };

    static int displayCount();

    // Every mode of the display once (SDL lists a size again per pixel
    // format), in SDL's order, largest first. When SDL lists no usable mode
    // (the offscreen driver lists one of size 0) the desktop mode stands in,
    // so an open display always has at least one. Empty, with the reason in
    // error, for an unknown display or when video is not started.
    static std::vector<Mode> list(int display, std::string* error = nullptr);

    // The mode the desktop runs in.
    static bool desktop(int display, Mode& out, std::string* error = nullptr);
};
