/*
 * Owns the game window over SDL and gives the engine its size, full-screen mode, focus and cursor.
 * create checks the size, starts SDL video, makes the window hidden, applies the mode through
 * applyMode, and only then shows it. destroy undoes this and stops video, so each live window
 * holds exactly one start of SdlVideo. setMode reuses applyMode for later changes. Cursor
 * visibility and mouse-mode calls go straight to SDL; most calls that need a window do nothing or
 * answer zero when there is none.
 */
#include "platform/window/PlatformWindow.h"

#include "platform/os/PlatformFailure.h"
#include "platform/window/SdlVideo.h"

#include <SDL.h>

#include <cstdlib>

namespace {
// NativeWindow is an opaque handle; the only value window_ gets is the SDL_Window made in create.
SDL_Window* sdl(NativeWindow* window) {
    return reinterpret_cast<SDL_Window*>(window);
}
}

namespace {
// SDL_GetError is read here, at once, before a later SDL call can replace its message.
std::string sdlReason(const char* what) {
    return std::string(what) + ": " + SDL_GetError();
}
}

PlatformWindow::~PlatformWindow() {
    destroy();
}

bool PlatformWindow::create(int width, int height, bool fullScreen, bool openGL, int refreshRate) {
    if (window_)
        return PlatformFailure::fail("The game window exists already");
    // A size such as 0x600 is refused here, before video is started, so a bad size leaves nothing
    // to undo.
    if (width <= 0 || height <= 0 || width > kMaxSize || height > kMaxSize)
        return PlatformFailure::fail("Invalid window size " + std::to_string(width) + "x" + std::to_string(height));

    // The window keeps SDL video up for as long as it lives.
    if (!SdlVideo::start())
        return false;

    // Created hidden, so a full-screen window never flashes up as a windowed one.
    const Uint32 flags = SDL_WINDOW_HIDDEN | (openGL ? SDL_WINDOW_OPENGL : 0);
    window_ = reinterpret_cast<NativeWindow*>(
        SDL_CreateWindow(Title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags));
    if (!window_) {
        // The reason is taken before SdlVideo::stop runs, so it holds the error from creating the
        // window.
        const std::string reason = sdlReason("Could not create the window");
        SdlVideo::stop();
        return PlatformFailure::fail(reason);
    }

    if (!applyMode(width, height, fullScreen, refreshRate)) {
        // destroy also stops video, balancing the start above; the window is never shown.
        destroy();
        return false;
    }
    SDL_ShowWindow(sdl(window_));
    return true;
}

void PlatformWindow::destroy() {
    if (!window_)
        return;
    SDL_DestroyWindow(sdl(window_));
    window_ = nullptr;
    SdlVideo::stop();
}

uint32_t PlatformWindow::id() const {
    return window_ ? SDL_GetWindowID(sdl(window_)) : 0;
}

bool PlatformWindow::setMode(int width, int height, bool fullScreen, int refreshRate) {
    if (!window_)
        return PlatformFailure::fail("The game window does not exist");
    if (width <= 0 || height <= 0 || width > kMaxSize || height > kMaxSize)
        return PlatformFailure::fail("Invalid window size " + std::to_string(width) + "x" + std::to_string(height));
    return applyMode(width, height, fullScreen, refreshRate);
}

bool PlatformWindow::applyMode(int width, int height, bool fullScreen, int refreshRate) {
    if (fullScreen) {
        // The display takes the listed mode nearest to the one asked for.
        int display = SDL_GetWindowDisplayIndex(sdl(window_));
        if (display < 0)
            display = 0;
        SDL_DisplayMode wanted{};
        wanted.w = width;
        wanted.h = height;
        wanted.refresh_rate = refreshRate;
        SDL_DisplayMode closest{};
        // When SDL finds no listed mode to match, the request itself is passed on as it was asked.
        const SDL_DisplayMode* mode = SDL_GetClosestDisplayMode(display, &wanted, &closest) ? &closest : &wanted;
        if (SDL_SetWindowDisplayMode(sdl(window_), mode) != 0)
            return PlatformFailure::fail(sdlReason("Could not choose the full-screen mode"));
        SDL_SetWindowSize(sdl(window_), width, height);
        if (SDL_SetWindowFullscreen(sdl(window_), SDL_WINDOW_FULLSCREEN) != 0)
            return PlatformFailure::fail(sdlReason("Could not switch to full screen"));
        return true;
    }

    // Full screen is left first, then the window is sized and centred, so it ends windowed at
    // exactly the size asked for.
    if (SDL_SetWindowFullscreen(sdl(window_), 0) != 0)
        return PlatformFailure::fail(sdlReason("Could not leave full screen"));
    SDL_SetWindowSize(sdl(window_), width, height);
    SDL_SetWindowPosition(sdl(window_), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    return true;
}

int PlatformWindow::clientWidth() const {
    int width = 0;
    if (window_)
        SDL_GetWindowSize(sdl(window_), &width, nullptr);
    return width;
}

int PlatformWindow::clientHeight() const {
    int height = 0;
    if (window_)
        SDL_GetWindowSize(sdl(window_), nullptr, &height);
    return height;
}

// SDL's desktop full-screen flag includes the SDL_WINDOW_FULLSCREEN bit, so both kinds of full
// screen answer true.
bool PlatformWindow::isFullScreen() const {
    return window_ && (SDL_GetWindowFlags(sdl(window_)) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool PlatformWindow::hasInputFocus() const {
    return window_ && (SDL_GetWindowFlags(sdl(window_)) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void PlatformWindow::show() {
    if (window_)
        SDL_ShowWindow(sdl(window_));
}

void PlatformWindow::hide() {
    if (window_)
        SDL_HideWindow(sdl(window_));
}

// Cursor visibility is global in SDL, so this works with or without a window.
void PlatformWindow::showCursor(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void PlatformWindow::grabCursor(bool grab) {
    if (window_)
        SDL_SetWindowGrab(sdl(window_), grab ? SDL_TRUE : SDL_FALSE);
}

// Relative mouse mode is global too, so no window is needed; the reason is recorded when the
// driver refuses it.
bool PlatformWindow::setRelativeMouseMode(bool on) {
    if (SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) != 0)
        return PlatformFailure::fail(sdlReason("Relative mouse mode is not available"));
    return true;
}

bool PlatformWindow::relativeMouseMode() {
    return SDL_GetRelativeMouseMode() == SDL_TRUE;
}

void PlatformWindow::warpCursor(int x, int y) {
    if (window_)
        SDL_WarpMouseInWindow(sdl(window_), x, y);
}

bool PlatformWindow::cursorPosition(int& x, int& y) const {
    x = y = 0;
    if (!window_)
        return false;
    // SDL follows the pointer inside the window itself. Outside it, the desktop
    // position tells where it went, on drivers that have a desktop at all.
    const std::string driver = SdlVideo::driverName();
    if (SDL_GetMouseFocus() == sdl(window_) || driver == "offscreen" || driver == "dummy") {
        SDL_GetMouseState(&x, &y);
        return true;
    }
    int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
    globalCursorPosition(globalX, globalY);
    SDL_GetWindowPosition(sdl(window_), &windowX, &windowY);
    // With the pointer at desktop 2000,300 and the window at 1920,0, this gives 80,300; outside
    // the window the values can be negative or beyond its size.
    x = globalX - windowX;
    y = globalY - windowY;
    return true;
}

bool PlatformWindow::globalCursorPosition(int& x, int& y) {
    x = y = 0;
    // Without video started there is no mouse state to read, so the answer is 0,0 and false.
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    SDL_GetGlobalMouseState(&x, &y);
    return true;
}

bool PlatformWindow::warpCursorGlobal(int x, int y) {
    if (SDL_WarpMouseGlobal(x, y) != 0)
        return PlatformFailure::fail(sdlReason("Could not move the cursor"));
    return true;
}

std::string PlatformWindow::title() const {
    return window_ ? SDL_GetWindowTitle(sdl(window_)) : std::string();
}

void PlatformWindow::setWindowClass(const char* name) {
    // X11 and Wayland read the class from the environment when video starts.
    setenv("SDL_VIDEO_X11_WMCLASS", name, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", name, 0);
}
