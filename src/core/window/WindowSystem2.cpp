/*
 * Runs the game window. It picks the size from the adapter's display-mode list, opens the platform
 * window at startup, and keeps the client size and normalization factor current through mode
 * switches and resize events. It also holds or frees the cursor, and feeds platform events to the
 * input system. Startup calls setDisplayMode, then createWindow, then setCursorMode(relative).
 * After that, the updater runs constrainCursorIfNeeded every frame and the main loop calls
 * pumpMessages, which hands each event to wndProc. Every size change ends by calling the
 * modeChanged callback, when one is set.
 */
#include "core/window/WindowSystem2.h"

#include "core/base/Assertions.h"
#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/input/InputSystem.h"
#include "core/object/FrameInProgressScope.h"
#include "core/system/SystemSystem.h"
#include "core/window/IDisplayChoice.h"
#include "platform/devbar/DevBar.h"
#include "platform/input/EventPump.h"
#include "platform/os/PlatformFailure.h"
#include "platform/window/DisplayModes.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/Reflection.h"

#include <algorithm>
#include <cstdlib>
#include <string>

// The defaults are full screen, mode 0 and absolute cursor mode. Relative mouse mode is assumed to
// work until the driver refuses it once.
WindowSystem2::WindowSystem2()
    : window(),
      curWidth(0),
      curHeight(0),
      normalizationFactor(0.0f),
      refreshRate(0),
      fullScreen(true),
      displayMode(0),
      currentCursorMode(CURSOR_ABSOLUTE),
      lastUnconstrainedCursorX(0),
      lastUnconstrainedCursorY(0),
      windowActive(false),
      relativeMouseAvailable(true),
      modeChanged() {
    registerWindowClass();
}

// Releases relative mouse mode only while the window is still open, so the pointer is not left
// captured when the system is destroyed.
WindowSystem2::~WindowSystem2() {
    if (window.isOpen() && PlatformWindow::relativeMouseMode())
        window.setRelativeMouseMode(false);
}

void WindowSystem2::registerWindowClass() {
    PlatformWindow::setWindowClass("kvWindowClass");
}

// ---- System ------------------------------------------------------------------------

void WindowSystem2::systemStartup() {
    // No window exists yet, so this only records the mode's size. An empty or too-short mode list
    // makes setDisplayMode warn and leaves the size at 0, which is caught just below.
    setDisplayMode(displayMode);
    if (curWidth <= 0 || curHeight <= 0) {
        // No usable mode: a window of size 0 would divide every position by zero.
        KV_LOG(Logger_::I_WARNING,
               formatText("No usable display mode; the window opens at %ix%i.", kFallbackWidth, kFallbackHeight));
        curWidth = kFallbackWidth;
        curHeight = kFallbackHeight;
        refreshRate = 0;
        // With the fallback size this is max(1280, 720) = 1280.
        normalizationFactor = static_cast<float>(std::max(curWidth, curHeight));
    }
    if (!createWindow().succeeded())
        KV_FATAL("Unable to create the game window.");
    // Forcing absolute mode first makes setCursorMode take its absolute-to-relative branch, which
    // records the cursor's current position for the later switch back.
    currentCursorMode = CURSOR_ABSOLUTE;
    setCursorMode(CURSOR_RELATIVE);
}

void WindowSystem2::systemShutdown() {}

System::DependencyList WindowSystem2::systemDependencies() {
    // The adapter system is above the window in the layers: it is named, not
    // included.
    DependencyList dependencies;
    // The type is looked up by name at run time. If it is not registered, the list stays empty and
    // the window has no dependency.
    if (ReflectorPtr adapter = Reflection().getType("GraphicsAdapterSystem"_s))
        dependencies.push_back(adapter);
    return dependencies;
}

UpdaterSet WindowSystem2::getUpdaters() {
    UpdaterSet updaters;
    updaters.insert(Updater("WindowSystem2::constrainCursorIfNeeded"_s, bind("constrainCursorIfNeeded"_s), 50, true));
    return updaters;
}

// ---- size and mode -------------------------------------------------------------------

void WindowSystem2::readClientSize() {
    // In windowed mode, the client area can differ from the requested mode size, so the size and
    // factor are taken from the window itself.
    curWidth = window.clientWidth();
    curHeight = window.clientHeight();
    normalizationFactor = static_cast<float>(std::max(curWidth, curHeight));
}

void WindowSystem2::setFullScreen(bool val) {
    if (val == fullScreen)
        return;
    fullScreen = val;
    // Twice: the first switch may leave the window at the size of the state
    // it came from.
    setDisplayMode(displayMode);
    setDisplayMode(displayMode);
}

WindowCoordinate WindowSystem2::convertWindowCoordinate(const WindowCoordinate& in, WindowCoordinateSystem xTarget,
                                                        WindowCoordinateSystem yTarget) const {
    // Width is passed as the x axis length and height as the y axis length.
    return in.convert(xTarget, yTarget, static_cast<float>(curWidth), static_cast<float>(curHeight),
                      normalizationFactor);
}

WindowCoordinate normalizedWindowExtent() {
    const WindowSystem2* window = getSystemDeref<WindowSystem2>();
    if (!window)
        return WindowCoordinate(1.0f, 1.0f);
    // Example on 1920x1080: x = 1 * 1920 / 1920 = 1, and y = 1 * 1080 / 1920 = 0.5625.
    return window->convertWindowCoordinate(WindowCoordinate(1.0f, 1.0f, WCS_PERCENT, WCS_PERCENT),
                                           WCS_NORMALIZED_NOWRAP, WCS_NORMALIZED_NOWRAP);
}

int WindowSystem2::adapterDisplay() {
    // The display the adapter system chose ("getAdapterID"); the first one
    // when there is none.
    const IDisplayChoice* adapter =
        dynamic_cast<const IDisplayChoice*>(getSystem("GraphicsAdapterSystem"_s).lookup().get());
    // The cast yields null when the system does not exist or does not implement IDisplayChoice;
    // display 0 is then used.
    return adapter ? static_cast<int>(adapter->getAdapterID()) : 0;
}

void WindowSystem2::setDisplayMode(int val) {
    // The list is fetched again on every call, for the adapter's current display, and `val`
    // indexes that ordered list.
    const std::vector<DisplayModes::Mode> modes = DisplayModes::ordered(adapterDisplay());
    // The unsigned cast makes a negative index such as -1 a huge value, so the range check rejects
    // it as well.
    KV_CHECK_WARN(static_cast<unsigned>(val) < modes.size(), , "Invalid mode ID %i", val);
    const DisplayModes::Mode& mode = modes[static_cast<size_t>(val)];
    // All fields are stored before the open-window test, so a call made during configuration sets
    // the size that createWindow later uses.
    displayMode = val;
    curWidth = mode.width;
    curHeight = mode.height;
    refreshRate = mode.refreshRate;
    normalizationFactor = static_cast<float>(std::max(curWidth, curHeight));
    if (!window.isOpen())
        return;

    // A failure here ends the program with the platform's error text.
    if (!window.setMode(curWidth, curHeight, fullScreen, refreshRate))
        KV_FATAL(formatText("%s\n\n%s", "Could not set the new window size", PlatformFailure::last()));
    // In full screen, the mode's own size stays in effect; windowed, the real client size replaces
    // it.
    if (!fullScreen)
        readClientSize();
    if (modeChanged)
        modeChanged();
}

ErrorCode WindowSystem2::createWindow() {
    KV_CHECK_LOG(!window.isOpen(), Logger_::I_WARNING, ErrorCode(),
                 "WindowSystem2::createWindow: the game window exists already.");
    if (!window.create(curWidth, curHeight, fullScreen, true, refreshRate))
        KV_FATAL(formatText("%s\n\n%s", "Could not create the window!", PlatformFailure::last()));
    if (!fullScreen)
        readClientSize();
    // Hides the system cursor over the window in both cursor modes.
    PlatformWindow::showCursor(false);
    return ErrorCode();
}

void WindowSystem2::setModeChangedCallback(std::function<void()> callback) {
    modeChanged = std::move(callback);
}

// ---- cursor --------------------------------------------------------------------------

void WindowSystem2::setCursorMode(CursorMode val) {
    KV_CHECK_LOG(val == CURSOR_RELATIVE || val == CURSOR_ABSOLUTE, Logger_::I_WARNING, , "Invalid cursor mode %i",
                 static_cast<int>(val));
    // Absolute to relative records the position; relative to absolute releases the capture and
    // warps the cursor back. Setting the mode it already has does neither.
    if (val == CURSOR_RELATIVE && currentCursorMode == CURSOR_ABSOLUTE) {
        window.cursorPosition(lastUnconstrainedCursorX, lastUnconstrainedCursorY);
    } else if (val != CURSOR_RELATIVE && currentCursorMode == CURSOR_RELATIVE) {
        if (PlatformWindow::relativeMouseMode())
            window.setRelativeMouseMode(false);
        window.warpCursor(lastUnconstrainedCursorX, lastUnconstrainedCursorY);
    }
    currentCursorMode = val;
    // Takes hold of the cursor right away instead of waiting for the next frame's updater.
    constrainCursorIfNeeded();
}

void WindowSystem2::constrainCursorIfNeeded() {
    // Losing focus stops further capture attempts. Once relativeMouseAvailable is false, every
    // later call returns here, so a failure is logged once and never retried.
    if (currentCursorMode != CURSOR_RELATIVE || !windowActive || !window.isOpen() || !relativeMouseAvailable)
        return;
    if (PlatformWindow::relativeMouseMode())
        return;
    // A refusal only disables capture; the cursor mode itself stays relative.
    if (!window.setRelativeMouseMode(true)) {
        // Drivers without it (offscreen) have no pointer to hold anyway.
        relativeMouseAvailable = false;
        KV_LOG(Logger_::I_INFO, formatText("The cursor is not held in the window: %s", PlatformFailure::last()));
    }
}

// ---- messages ----------------------------------------------------------------------------

void WindowSystem2::postQuit(int32_t exitCode) {
    EventPump::postQuit(exitCode);
}

int32_t WindowSystem2::wndProc(const PlatformEvent& event) {
    switch (event.type) {
        case PlatformEvent::Type::WindowClose:
            EventPump::postQuit(0);
            break;
        case PlatformEvent::Type::FocusGained:
            // The focus state gates constrainCursorIfNeeded, so the cursor is captured only while
            // the window is active.
            windowActive = true;
            break;
        case PlatformEvent::Type::FocusLost:
            windowActive = false;
            break;
        case PlatformEvent::Type::WindowResized:
            // The desktop may size the window itself (a tiling window manager);
            // positions are converted with the size the window really has.
            if (window.isOpen() && event.width > 0 && event.height > 0) {
                // The size comes from the event, not from the window, so it is in effect before
                // the callback runs.
                curWidth = event.width;
                curHeight = event.height;
                normalizationFactor = static_cast<float>(std::max(curWidth, curHeight));
                if (modeChanged)
                    modeChanged();
            }
            break;
        case PlatformEvent::Type::PadAdded:
            KV_LOG(Logger_::I_INFO, formatText("Game pad connected in slot %i.", event.pad));
            break;
        case PlatformEvent::Type::PadRemoved:
            KV_LOG(Logger_::I_INFO, formatText("Game pad in slot %i disconnected.", event.pad));
            break;
        default:
            // Every event not handled above (keyboard, mouse, pad input) goes to the input system;
            // with no input system it is dropped.
            if (InputSystem* input = getSystemDeref<InputSystem>())
                input->processEvent(event);
            break;
    }
    return 0;
}

bool WindowSystem2::pumpMessages() {
    InputSystem* input = getSystemDeref<InputSystem>();
    if (!input) {
        KV_LOG(Logger_::I_CRITICAL, "WindowSystem2::pumpMessages: no input system; the game cannot go on.");
        EventPump::postQuit(1);
        return false;
    }
    // Handlers run scripts: a cremation they ask for waits until every event
    // has been handled, so nothing up this stack is freed under it.
    FrameInProgressScope dispatching;
    EventPump& pump = input->getEventPump();
    // The developer bars see every event first; one they take (a click on
    // a bar, typing into a field) never reaches the game's input.
    pump.setRawHook([](const void* nativeEvent) { return TwEventNative(nativeEvent) != 0; });
    PlatformEvent event;
    // Drains the queue completely before returning.
    while (pump.poll(event)) {
        wndProc(event);
    }
    // The quit request is checked only after the drain, so a quit posted by a handler during this
    // pump ends the loop on this return.
    return !EventPump::quitRequested();
}
