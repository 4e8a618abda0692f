#pragma once

#include "core/base/ErrorCode.h"
#include "core/system/System.h"
#include "core/system/UpdaterSet.h"
#include "core/window/WindowCoordinate.h"
#include "platform/window/PlatformWindow.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>
#include <functional>

struct PlatformEvent;

// The one game window, "Noctyr": sized from the selected display mode of the
// graphics adapter, full screen or windowed, with the cursor held for mouse
// look (relative mode) or free for menus (absolute mode), and the window
// procedure that hands keyboard and mouse events to the input system. It
// converts window positions between the kinds of WindowCoordinateSystem with
// its own client size.
//
// A system, created on first request; it starts the graphics adapter first.
// The configuration script may choose the mode and full screen before the
// window is made (setDisplayMode, setFullScreen): the window opens at the
// selected mode's size.
//
// The system cursor is hidden over the window in both cursor modes; a level
// that wants a pointer draws one (CursorComponent).
class WindowSystem2 : public System {
    ENABLE_REFLECTOR_AND_DC(WindowSystem2)
public:
    enum CursorMode : int32_t {
        CURSOR_RELATIVE = 0,  // held in the window; the mouse reports movement
        CURSOR_ABSOLUTE = 1,  // free; the mouse reports its position
    };

    // Names the class the desktop groups the game window under,
    // "kvWindowClass". It takes effect only before video starts (which the
    // game pads and the adapter do too), so the program calls it first
    // thing; constructing the system calls it as well.
    static void registerWindowClass();

    // The size used when the adapter offers no usable mode.
    static constexpr int kFallbackWidth = 1280;
    static constexpr int kFallbackHeight = 720;

    // Selects the current display mode, makes the window and starts in
    // relative cursor mode (the cursor's place at that moment is remembered
    // for the switch back to absolute). A window that cannot be made is a
    // critical failure ("Unable to create the game window.").
    void systemStartup() override;
    // Nothing: the window lives until the system is destroyed.
    void systemShutdown() override;
    // GraphicsAdapterSystem.
    DependencyList systemDependencies() override;
    // "WindowSystem2::constrainCursorIfNeeded" at priority 50, also while the
    // level is stopped.
    UpdaterSet getUpdaters() override;

    // The platform window (for the renderer, which makes its drawing context
    // for it); null until the window exists.
    NativeWindow* getWindowHandle() const { return window.handle(); }
    PlatformWindow& getPlatformWindow() { return window; }

    // Client size in pixels.
    int getWidth() { return curWidth; }
    int getHeight() { return curHeight; }
    // The larger of the client width and height.
    float getNormalizationFactor() const { return normalizationFactor; }
    bool getFullScreen() { return fullScreen; }
    // Switches between full screen and windowed (re-applying the current
    // mode); nothing when `val` is the current state.
    void setFullScreen(bool val);
    int getSelectedRefreshRate() { return refreshRate; }
    // Whether the window has the input focus.
    bool isWindowActive() const { return windowActive; }

    // `in` converted with this window's client size and normalization
    // factor.
    WindowCoordinate convertWindowCoordinate(const WindowCoordinate& in, WindowCoordinateSystem xTarget,
                                             WindowCoordinateSystem yTarget) const;

    // Makes and shows the window at the selected size (does nothing but warn
    // when it exists already). A failure of the platform is a critical
    // failure ("Could not create the window!").
    ErrorCode createWindow();

    int getDisplayMode() const { return displayMode; }
    // Selects mode `val` of the adapter's list: the window (when it exists)
    // takes its size and, in full screen, its refresh rate. An index outside
    // the list warns "Invalid mode ID %i" and changes nothing.
    void setDisplayMode(int val);

    CursorMode getCursorMode() const { return currentCursorMode; }
    // Going relative remembers where the cursor is; leaving relative mode
    // puts it back there. A value that is no cursor mode is refused with a
    // warning.
    void setCursorMode(CursorMode val);
    // Every frame: while the mode is relative and the window has the focus,
    // the cursor is held in the window (the platform's relative mouse mode,
    // where the video driver has one).
    void constrainCursorIfNeeded();

    // The quit request of the program, for scripts and menus: the main loop
    // ends after the events already waiting, and `exitCode` becomes the
    // program's exit code. Closing the window and Alt+F4 post it with 0.
    void postQuit(int32_t exitCode);

    // The window procedure: window events change the window's state (closing
    // posts the quit request), keyboard and mouse events go to the input
    // system. Answers 0.
    int32_t wndProc(const PlatformEvent& event);

    // Dispatches every event waiting in the queue (the input system's event
    // pump) to wndProc. False once the quit request has been reached (events
    // behind it stay unread), or when there is no input system to read the
    // queue (the quit request is then posted with code 1): the main loop
    // ends.
    bool pumpMessages();

    // Called after every change of the window's size or mode, so the
    // renderer can resize its device (null: nobody).
    void setModeChangedCallback(std::function<void()> callback);

private:
    static int adapterDisplay();
    WindowSystem2();
    ~WindowSystem2() override;

    // Reads the client size back from the window.
    void readClientSize();

    PlatformWindow window;
    int curWidth;
    int curHeight;
    float normalizationFactor;
    int refreshRate;
    bool fullScreen;
    int displayMode;
    CursorMode currentCursorMode;
    // Client position of the cursor when the mode last went from absolute to
    // relative.
    int lastUnconstrainedCursorX;
    int lastUnconstrainedCursorY;
    bool windowActive;
    // False once the video driver refused relative mouse mode.
    bool relativeMouseAvailable;
    std::function<void()> modeChanged;
};

// The client area's whole extent in normalized units (1 along its longer
// side); (1, 1) while no window system runs.
WindowCoordinate normalizedWindowExtent();
