/*
 * Exercises the window wrapper, the display mode list and the event pump against SDL's offscreen
 * video driver, unless SDL_VIDEODRIVER already names another. The fixture starts video before each
 * test and clears pending events and the quit flag before and after it, so events from one test
 * never reach the next. drain collects everything the pump yields. Failures are read through a
 * reference to PlatformFailure::last() taken after clear(), and the tests rely on that reference
 * showing the message of a later failing call. The last test runs without the fixture, to check
 * that a window starts video itself and gives it back when destroyed.
 */
#include "platform/input/EventPump.h"
#include "platform/os/PlatformFailure.h"
#include "platform/window/DisplayModes.h"
#include "platform/window/PlatformWindow.h"
#include "platform/window/SdlVideo.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An overwrite flag of 0 keeps a driver already chosen in the environment, such as a real
        // display server; otherwise the offscreen driver is used.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        PlatformFailure::clear();
        const std::string& error = PlatformFailure::last();
        ASSERT_TRUE(SdlVideo::start()) << error;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        EventPump::clearQuit();
    }

    void TearDown() override {
        // Teardown runs in reverse order of setup: the window first, then the events its
        // destruction left are flushed, then video stops.
        window.destroy();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        EventPump::clearQuit();
        SdlVideo::stop();
    }

    // A fresh pump polls until it has nothing left, copying each event into the list.
    static std::vector<PlatformEvent> drain() {
        EventPump pump;
        std::vector<PlatformEvent> events;
        PlatformEvent event;
        while (pump.poll(event))
            events.push_back(event);
        return events;
    }

    PlatformWindow window;
};

TEST_F(SdlWindowTest, OpensAWindowOfTheRequestedSize) {
    // Both an OpenGL window and a plain one are made, and SDL_WINDOW_OPENGL must match the request
    // each time.
    for (bool openGL : {true, false}) {
        PlatformFailure::clear();
        const std::string& error = PlatformFailure::last();
        ASSERT_TRUE(window.create(640, 360, false, openGL, 0)) << error;
        EXPECT_TRUE(window.isOpen());
        EXPECT_NE(window.id(), 0u);
        EXPECT_STREQ(window.title().c_str(), "Noctyr");
        EXPECT_EQ(window.clientWidth(), 640);
        EXPECT_EQ(window.clientHeight(), 360);
        EXPECT_FALSE(window.isFullScreen());
        const Uint32 flags = SDL_GetWindowFlags(reinterpret_cast<SDL_Window*>(window.handle()));
        EXPECT_EQ((flags & SDL_WINDOW_OPENGL) != 0, openGL);
        EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);

        // A second create on an open window must fail, leave a reason and keep the first window's
        // size.
        EXPECT_FALSE(window.create(320, 200, false, openGL, 0)) << "one window at a time";
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(window.clientWidth(), 640);

        // After destroy, the id and size drop back to 0, so the next loop pass can create again.
        window.destroy();
        EXPECT_FALSE(window.isOpen());
        EXPECT_EQ(window.id(), 0u);
        EXPECT_EQ(window.clientWidth(), 0);
    }
}

TEST_F(SdlWindowTest, RefusesSizesOutsideTheUsableRange) {
    // Zero, negative, and one past kMaxSize in either dimension must each be refused without
    // opening a window.
    const int sizes[][2] = {{0, 100}, {100, 0}, {-640, 360}, {640, -1}, {PlatformWindow::kMaxSize + 1, 100}};
    for (const auto& size : sizes) {
        PlatformFailure::clear();
        const std::string& error = PlatformFailure::last();
        EXPECT_FALSE(window.create(size[0], size[1], false, true, 0)) << size[0] << "x" << size[1];
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(window.isOpen());
    }

    PlatformFailure::clear();

    const std::string& error = PlatformFailure::last();
    // setMode fails with no window. Once a window exists, an empty mode fails and the old 640
    // width stays.
    EXPECT_FALSE(window.setMode(800, 600, false, 0)) << "no window yet";
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(window.create(640, 360, false, true));
    EXPECT_FALSE(window.setMode(0, 0, false, 0));
    EXPECT_EQ(window.clientWidth(), 640);
}

TEST_F(SdlWindowTest, ModeChangesResizeAndSwitchFullScreen) {
    ASSERT_TRUE(window.create(640, 360, false, true));
    // Events from creation are cleared here, so the search below finds only the resize that
    // setMode caused.
    drain();

    PlatformFailure::clear();

    const std::string& error = PlatformFailure::last();
    ASSERT_TRUE(window.setMode(800, 600, false, 0)) << error;
    EXPECT_EQ(window.clientWidth(), 800);
    EXPECT_EQ(window.clientHeight(), 600);
    const std::vector<PlatformEvent> events = drain();
    const auto resized = std::find_if(events.begin(), events.end(), [](const PlatformEvent& e) {
        return e.type == PlatformEvent::Type::WindowResized;
    });
    ASSERT_NE(resized, events.end());
    EXPECT_EQ(resized->windowId, window.id());
    EXPECT_EQ(resized->width, 800);
    EXPECT_EQ(resized->height, 600);

    // Full screen at refresh 60 and back to windowed must restore the 640x360 client size.
    ASSERT_TRUE(window.setMode(800, 600, true, 60)) << error;
    EXPECT_TRUE(window.isFullScreen());
    ASSERT_TRUE(window.setMode(640, 360, false, 0)) << error;
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_EQ(window.clientWidth(), 640);
    EXPECT_EQ(window.clientHeight(), 360);
}

TEST_F(SdlWindowTest, StartsFullScreenWhenAsked) {
    PlatformFailure::clear();
    const std::string& error = PlatformFailure::last();
    ASSERT_TRUE(window.create(1024, 768, true, true, 0)) << error;
    EXPECT_TRUE(window.isFullScreen());
    // Full screen may not give exactly 1024x768, so only a positive width is checked.
    EXPECT_GT(window.clientWidth(), 0);
}

TEST_F(SdlWindowTest, CursorControlsWorkOrSayWhyNot) {
    ASSERT_TRUE(window.create(640, 360, false, true));
    window.grabCursor(true);
    window.grabCursor(false);
    PlatformWindow::showCursor(false);
    PlatformWindow::showCursor(true);

    // The offscreen driver has no relative mode; a display server has.
    PlatformFailure::clear();
    const std::string& error = PlatformFailure::last();
    // Relative mode may be refused. Either way, relativeMouseMode must report what happened, and a
    // refusal must leave a reason.
    const bool relative = window.setRelativeMouseMode(true);
    EXPECT_EQ(PlatformWindow::relativeMouseMode(), relative);
    if (!relative) {
        EXPECT_FALSE(error.empty());
    }
    window.setRelativeMouseMode(false);
    EXPECT_FALSE(PlatformWindow::relativeMouseMode());

    // Emptying the queue first makes the first motion event found the one the warp caused.
    drain();
    window.warpCursor(100, 50);
    const std::vector<PlatformEvent> events = drain();
    const auto motion = std::find_if(events.begin(), events.end(),
                                     [](const PlatformEvent& e) { return e.type == PlatformEvent::Type::MouseMotion; });
    ASSERT_NE(motion, events.end()) << "a warp arrives as mouse motion";
    EXPECT_EQ(motion->x, 100);
    EXPECT_EQ(motion->y, 50);
    int x = 0, y = 0;
    ASSERT_TRUE(window.cursorPosition(x, y));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
}

TEST_F(SdlWindowTest, DisplayListsAtLeastOneUsableModeOnce) {
    ASSERT_GE(DisplayModes::displayCount(), 1);
    PlatformFailure::clear();
    const std::string& error = PlatformFailure::last();
    const std::vector<DisplayModes::Mode> modes = DisplayModes::list(0);
    ASSERT_FALSE(modes.empty()) << error;
    // Every pair is compared to catch duplicates. A refresh rate of 0 is allowed, larger values
    // too.
    for (size_t i = 0; i < modes.size(); ++i) {
        EXPECT_GT(modes[i].width, 0);
        EXPECT_GT(modes[i].height, 0);
        EXPECT_GE(modes[i].refreshRate, 0);
        for (size_t j = i + 1; j < modes.size(); ++j)
            EXPECT_FALSE(modes[i] == modes[j]) << "mode " << i << " listed twice";
    }

    DisplayModes::Mode desktop;
    ASSERT_TRUE(DisplayModes::desktop(0, desktop)) << error;
    EXPECT_GT(desktop.width, 0);
    EXPECT_GT(desktop.height, 0);
}

TEST_F(SdlWindowTest, UnknownDisplayIsAnError) {
    // Negative, one past the last display, and far out of range: each gives no modes and an error.
    // desktop fails and resets a mode filled with 1s to the default one.
    for (int display : {-1, DisplayModes::displayCount(), 99}) {
        PlatformFailure::clear();
        const std::string& error = PlatformFailure::last();
        EXPECT_TRUE(DisplayModes::list(display).empty()) << display;
        EXPECT_FALSE(error.empty()) << display;
        DisplayModes::Mode mode{1, 1, 1};
        EXPECT_FALSE(DisplayModes::desktop(display, mode));
        EXPECT_EQ(mode, DisplayModes::Mode{});
    }
}

TEST(PlatformWindowTest, WindowKeepsVideoUpWhileItIsOpen) {
    // The checks need video down at the start, so the test is skipped if video is already running
    // in this process.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        GTEST_SKIP() << "SDL video is running in this process";
    setenv("SDL_VIDEODRIVER", "offscreen", 0);

    PlatformFailure::clear();

    const std::string& error = PlatformFailure::last();
    // With no video there are no modes, no displays and no global cursor position, and the list
    // call leaves an error.
    EXPECT_TRUE(DisplayModes::list(0).empty()) << "no video, no modes";
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(DisplayModes::displayCount(), 0);
    int x = 1, y = 1;
    EXPECT_FALSE(PlatformWindow::globalCursorPosition(x, y));

    {
        PlatformWindow window;
        ASSERT_TRUE(window.create(640, 360, false, true, 0)) << error;
        EXPECT_TRUE(SdlVideo::isStarted());
        EXPECT_FALSE(DisplayModes::list(0).empty());
    }
    // Once the window is destroyed at the end of its scope, video is stopped again.
    EXPECT_FALSE(SdlVideo::isStarted()) << "the window gave its start back";
}
}
