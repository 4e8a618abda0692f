#pragma once

#include <string>

// Brings up the parts of SDL that the game window, the input devices and the
// game pads stand on: video (with its event queue) and the game-controller
// API. SDL counts starts per subsystem, so every owner (the window, the pads,
// a test) calls start() and stop() in pairs and the last stop shuts SDL down.
class SdlVideo {
public:
    // Starts SDL video and game controllers. Pad input must keep flowing when
    // the window has no focus (there is none under the offscreen driver), so
    // background joystick events are allowed. With KIVRA_HEADLESS=1 and no
    // SDL_VIDEODRIVER chosen, the offscreen driver is used. On failure returns
    // false and, when error is given, fills it with SDL's reason.
    static bool start();

    // Gives back one start(). Harmless when SDL is not started.
    static void stop();

    // True while video and game controllers are both up.
    static bool isStarted();

    // The video driver in use ("x11", "offscreen", ...), or "" when not started.
    static std::string driverName();
};
