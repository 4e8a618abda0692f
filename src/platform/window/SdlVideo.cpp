/*
 * Starts and stops SDL's video and game-controller subsystems as one pair, picking the offscreen
 * driver for headless runs and reporting a failed start through PlatformFailure with SDL's
 * message.
 */
#include "platform/window/SdlVideo.h"

#include "platform/os/PlatformFailure.h"

#include <SDL.h>

#include <cstdlib>

namespace {
constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER;

bool headlessRequested() {
    const char* headless = std::getenv("KIVRA_HEADLESS");
    return headless && headless[0] != '\0' && headless[0] != '0';
}
}

bool SdlVideo::start() {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // A driver the user named explicitly wins over the headless request; the hint must be set
    // before SDL_InitSubSystem reads it.
    if (headlessRequested() && !SDL_GetHint(SDL_HINT_VIDEODRIVER))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");

    if (SDL_InitSubSystem(kSubsystems) != 0) {
        return PlatformFailure::fail(std::string("Could not start SDL video and game controllers: ") + SDL_GetError());
    }
    return true;
}

void SdlVideo::stop() {
    if (SDL_WasInit(kSubsystems) != 0)
        SDL_QuitSubSystem(kSubsystems);
}

bool SdlVideo::isStarted() {
    // True only when both subsystems are up; one alone counts as not started.
    return SDL_WasInit(kSubsystems) == kSubsystems;
}

std::string SdlVideo::driverName() {
    const char* name = SDL_GetCurrentVideoDriver();
    return name ? name : "";
}
