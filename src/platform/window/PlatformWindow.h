#pragma once

#include <cstdint>
#include <string>

// The one game window, over SDL. It makes no drawing context: created with
// openGL set, the renderer can make its own for it later. An open window
// keeps SDL started (SdlVideo) until it is destroyed. Sizes are client-area
// pixels.
// The native window, opaque above the platform layer (the platform's drawing
// layer makes its context on it).
struct NativeWindow;

class PlatformWindow {
public:
    static constexpr const char* Title = "Noctyr";
    static constexpr int kMaxSize = 16384;

    // The window class the desktop groups our windows by. Read when video
    // starts, so set it before; a class the user chose in the environment
    // stays.
    static void setWindowClass(const char* name);

    PlatformWindow() = default;
    ~PlatformWindow();
    PlatformWindow(const PlatformWindow&) = delete;
    PlatformWindow& operator=(const PlatformWindow&) = delete;

    // Creates and shows the window with a client area of width x height:
    // centred on the desktop when windowed; full screen switches the display
    // to the closest mode of that size and refresh rate (0: any rate).
    // Returns false with the reason in error when it cannot be made, or when
    // the window exists already.
    bool create(int width, int height, bool fullScreen, bool openGL, int refreshRate = 0);
    void destroy();

    bool isOpen() const { return window_ != nullptr; }
    NativeWindow* handle() const { return window_; }
    std::string title() const;
    uint32_t id() const;  // SDL's window id, as in PlatformEvent::windowId; 0 when closed

    // Changes size and full-screen state of an open window, as create does.
    bool setMode(int width, int height, bool fullScreen, int refreshRate = 0);

    int clientWidth() const;
    int clientHeight() const;
    bool isFullScreen() const;
    bool hasInputFocus() const;
    void show();
    void hide();

    // The system cursor: shown or hidden, held inside the window or not.
    static void showCursor(bool visible);
    void grabCursor(bool grab);

    // Relative mode: the cursor is hidden and held, and mouse motion reports
    // movement only. Fails on drivers without it (offscreen).
    bool setRelativeMouseMode(bool on);
    static bool relativeMouseMode();

    // Moves the cursor to a client position; the move arrives as mouse motion.
    void warpCursor(int x, int y);

    // The cursor in client pixels, from SDL's own tracking of the pointer
    // (which events pushed by the program do not move). False when the
    // window is closed.
    bool cursorPosition(int& x, int& y) const;

    // The cursor in desktop pixels (false when video is not started), and
    // moving it there (false where the driver cannot, offscreen among them).
    static bool globalCursorPosition(int& x, int& y);
    static bool warpCursorGlobal(int x, int y);

private:
    bool applyMode(int width, int height, bool fullScreen, int refreshRate);

    NativeWindow* window_ = nullptr;
};
