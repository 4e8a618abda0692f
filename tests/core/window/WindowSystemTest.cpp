// Window coordinates, display modes and the game window.

#include "support/WindowTestSupport.h"

#include "core/window/WindowCoordinate.h"
#include "reflection/runtime/IReflectedThing.h"
#include "render/device/GraphicsAdapterSystem.h"
#include "render/device/ModeComparator.h"

#include <cmath>
#include <string>
#include <vector>

using windowtest::LogCapture;
using windowtest::WindowTest;

namespace {

// ---------------------------------------------------------------- coordinates

TEST(WindowCoordinateTest, ConvertsOneAxisBetweenKinds) {
    // Each row converts in from source to target along an axis of the given length, with factor as
    // the window's normalization factor. Worked: normalized -0.1 on 720 against 1280 wraps to 720
    // / 1280 - 0.1 = 0.4625; percent 0.5 of 720 is 0.5 * 720 / 1280 = 0.28125; that wrapped 0.4625
    // times 1280 is 592 pixels; percent 0.25 of 720 is 180 pixels.
    const WindowCoordinate c;
    const struct {
        const char* what;
        float in;
        WindowCoordinateSystem source, target;
        float axis, factor, expected;
    } cases[] = {
        {"negative normalized counts back from the far edge", -0.1f, WCS_NORMALIZED, WCS_NORMALIZED_NOWRAP, 720, 1280,
         0.4625f},
        {"same kind stays, negative included", -0.1f, WCS_NORMALIZED, WCS_NORMALIZED, 720, 1280, -0.1f},
        {"positive normalized is nowrap as it is", 0.3f, WCS_NORMALIZED, WCS_NORMALIZED_NOWRAP, 720, 1280, 0.3f},
        {"percent of the long axis", 0.5f, WCS_PERCENT, WCS_NORMALIZED, 1280, 1280, 0.5f},
        {"percent of the short axis", 0.5f, WCS_PERCENT, WCS_NORMALIZED, 720, 1280, 0.28125f},
        {"pixels to normalized", 640, WCS_PIXEL, WCS_NORMALIZED_NOWRAP, 1280, 1280, 0.5f},
        {"normalized to pixels", 0.5f, WCS_NORMALIZED_NOWRAP, WCS_PIXEL, 1280, 1280, 640},
        {"normalized to percent", 0.28125f, WCS_NORMALIZED, WCS_PERCENT, 720, 1280, 0.5f},
        {"wrapped normalized to pixels", -0.1f, WCS_NORMALIZED, WCS_PIXEL, 720, 1280, 592},
        {"pixels to percent", 360, WCS_PIXEL, WCS_PERCENT, 720, 1280, 0.5f},
        {"percent to pixels", 0.25f, WCS_PERCENT, WCS_PIXEL, 720, 1280, 180},
        // Degenerate windows give 0, never an infinity or NaN.
        {"no factor", 640, WCS_PIXEL, WCS_NORMALIZED, 1280, 0, 0},
        {"no axis", 0.5f, WCS_NORMALIZED, WCS_PERCENT, 0, 1280, 0},
        {"unknown kind leaves the value", 3.0f, static_cast<WindowCoordinateSystem>(9), WCS_PIXEL, 720, 1280, 3.0f},
    };
    // EXPECT_FLOAT_EQ allows a difference of four units in the last place, so rows must be exact
    // up to rounding.
    for (const auto& t : cases)
        EXPECT_FLOAT_EQ(c.convertSingleWindowCoordinate(t.in, t.source, t.target, t.axis, t.factor), t.expected)
            << t.what;
}

// Only non-negative inputs are used: a negative normalized value converted to nowrap comes back
// positive, as the first table row shows, so it would not return to itself.
TEST(WindowCoordinateTest, EveryConversionHasItsInverse) {
    const WindowCoordinateSystem kinds[] = {WCS_PIXEL, WCS_NORMALIZED, WCS_NORMALIZED_NOWRAP, WCS_PERCENT};
    const WindowCoordinate c;
    for (float axis : {720.0f, 1280.0f})
        for (WindowCoordinateSystem from : kinds)
            for (WindowCoordinateSystem to : kinds)
                for (float in : {0.0f, 0.25f, 0.5f, 37.0f}) {
                    // There and back for every ordered pair, the same kind included, with 37 also
                    // checking values beyond 0 to 1.
                    const float there = c.convertSingleWindowCoordinate(in, from, to, axis, 1280.0f);
                    const float back = c.convertSingleWindowCoordinate(there, to, from, axis, 1280.0f);
                    EXPECT_NEAR(back, in, 1e-4f) << from << " -> " << to << " on " << axis << ": " << in;
                }
}

TEST(WindowCoordinateTest, ConvertsBothAxesWithTheirOwnKinds) {
    // x wraps on the width 1280 against factor 1280, giving 1 - 0.1 = 0.9; y goes from 640 pixels
    // to a share of the height 720, 640 / 720.
    const WindowCoordinate in(-0.1f, 640.0f, WCS_NORMALIZED, WCS_PIXEL);
    const WindowCoordinate out = in.convert(WCS_NORMALIZED_NOWRAP, WCS_PERCENT, 1280.0f, 720.0f, 1280.0f);
    EXPECT_FLOAT_EQ(out.x, 0.9f);
    EXPECT_FLOAT_EQ(out.y, 640.0f / 720.0f);
    EXPECT_EQ(out.wcsX, WCS_NORMALIZED_NOWRAP);
    EXPECT_EQ(out.wcsY, WCS_PERCENT);
}

// ---------------------------------------------------------------- display modes

TEST(ModeComparatorTest, OrdersModesForTheDesktop) {
    using Mode = GraphicsAdapterSystem::DisplayMode;
    // {height, width, refreshRate}
    std::vector<Mode> modes = {{1080, 1920, 60}, {1080, 1920, 75}, {720, 1280, 60}, {1200, 1600, 60}, {1440, 2560, 60}};
    // The comparator is true when its first mode sorts before its second; the result puts the
    // desktop's own size first with the faster refresh ahead, then 1280 x 720, then 1600 x 1200
    // and 2560 x 1440, whose heights exceed the desktop's 1080.
    std::sort(modes.begin(), modes.end(), ModeComparator(Mode{1080, 1920, 60}));
    const std::vector<Mode> expected = {
        {1080, 1920, 75}, {1080, 1920, 60}, {720, 1280, 60}, {1200, 1600, 60}, {1440, 2560, 60}};
    EXPECT_EQ(modes, expected);

    const ModeComparator desktop(Mode{1080, 1920, 60});
    // A height of 1081 is one over the desktop's 1080, so the mode of exactly the desktop's size
    // goes first.
    EXPECT_TRUE(desktop(Mode{1080, 1920, 60}, Mode{1081, 1920, 60})) << "exactly the desktop's size fits";
    EXPECT_FALSE(desktop(Mode{0, 640, 60}, Mode{480, 640, 60})) << "a mode of height 0 goes last among those fitting";
}

// ---------------------------------------------------------------- the window

TEST_F(WindowTest, OpensWindowedAtTheSelectedModeAndHoldsTheCursorEveryFrame) {
    GraphicsAdapterSystem* adapter = getSystemDeref<GraphicsAdapterSystem>();
    ASSERT_NE(adapter, nullptr);
    const GraphicsAdapterSystem::ModeList modes = adapter->enumDisplayModes();
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(adapter->getNumDisplayModes(), modes.size());
    EXPECT_EQ(adapter->getDisplayModeWidth(0), modes[0].width);
    // Indexes one past the end or below zero give 0 rather than failing.
    EXPECT_EQ(adapter->getDisplayModeWidth(static_cast<int>(modes.size())), 0) << "outside the list";
    EXPECT_EQ(adapter->getDisplayModeHeight(-1), 0);

    // A null handle yields an empty title, so a missing window fails the comparison instead of
    // passing null to SDL.
    EXPECT_STREQ(
        window->getWindowHandle() ? SDL_GetWindowTitle(reinterpret_cast<SDL_Window*>(window->getWindowHandle())) : "",
        "Noctyr");
    EXPECT_FALSE(window->getFullScreen());
    EXPECT_EQ(window->getDisplayMode(), 0);
    EXPECT_EQ(window->getWidth(), modes[0].width);
    EXPECT_EQ(window->getHeight(), modes[0].height);
    EXPECT_EQ(window->getPlatformWindow().clientWidth(), window->getWidth());
    // The factor is the longer client side, for example 1280 for a 1280 x 720 window.
    EXPECT_FLOAT_EQ(window->getNormalizationFactor(),
                    static_cast<float>(std::max(window->getWidth(), window->getHeight())));
    EXPECT_EQ(window->getCursorMode(), WindowSystem2::CURSOR_RELATIVE) << "the game starts in mouse look";

    const UpdaterSet& updaters = SystemSystem::getInstance()->getSystemUpdaters();
    // Finds the window's cursor updater among the system updaters by its registered name, then
    // checks its priority, its run-on-stop flag and that calling it succeeds.
    auto it = std::find_if(updaters.begin(), updaters.end(), [](const Updater& u) {
        return std::string(u.updaterName.toCString()) == "WindowSystem2::constrainCursorIfNeeded";
    });
    ASSERT_NE(it, updaters.end());
    EXPECT_EQ(it->priority, 50);
    EXPECT_TRUE(it->runOnStop);
    EXPECT_TRUE(it->fn->call().code.succeeded()) << "bound to the window's member";
}

TEST_F(WindowTest, DisplayModeOutsideTheListChangesNothing) {
    const int width = window->getWidth();
    const int count = static_cast<int>(getSystemDeref<GraphicsAdapterSystem>()->getNumDisplayModes());
    // count is one past the last mode and -1 is below the first; each is logged once and leaves
    // mode 0 and the width as they were.
    for (int bad : {count, -1}) {
        LogCapture log;
        window->setDisplayMode(bad);
        EXPECT_EQ(log.count("Invalid mode ID " + std::to_string(bad)), 1) << bad;
        EXPECT_EQ(window->getDisplayMode(), 0);
        EXPECT_EQ(window->getWidth(), width);
    }
}

TEST_F(WindowTest, FullScreenSwitchesOnlyOnChangeAndTellsTheRenderer) {
    int changes = 0;
    window->setModeChangedCallback([&] { ++changes; });
    // Asking for the state already in force calls no callback.
    window->setFullScreen(false);
    EXPECT_EQ(changes, 0) << "already windowed";

    window->setFullScreen(true);
    EXPECT_TRUE(window->getFullScreen());
    EXPECT_TRUE(window->getPlatformWindow().isFullScreen());
    EXPECT_EQ(changes, 2) << "the mode is applied twice";

    window->setFullScreen(false);
    EXPECT_FALSE(window->getPlatformWindow().isFullScreen());
    EXPECT_EQ(window->getPlatformWindow().clientWidth(), window->getWidth());
    // Cleared because the callback captures the local counter by reference and would outlive it.
    window->setModeChangedCallback(nullptr);
}

// The close sets the quit request and pump returns false, yet the B press queued behind it is
// still handled; C, pushed while quit is set, is never read, and clearing quit lets the next pump
// return true.
TEST_F(WindowTest, ClosingTheWindowEndsTheLoopOnceTheWaitingEventsAreHandled) {
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    push(press(SDLK_a, SDL_SCANCODE_A));
    push(windowEvent(SDL_WINDOWEVENT_CLOSE));
    push(press(SDLK_b, SDL_SCANCODE_B));  // already waiting when the window closes: still handled

    EXPECT_FALSE(pump());
    EXPECT_TRUE(window->isWindowActive());
    EXPECT_TRUE(EventPump::quitRequested());
    EXPECT_EQ(EventPump::quitCode(), 0);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].integer(0), 'A');
    EXPECT_EQ(messages[1].integer(0), 'B');

    push(press(SDLK_c, SDL_SCANCODE_C));  // behind the quit: never read
    EXPECT_FALSE(pump());
    EXPECT_EQ(messages.size(), 2u);

    EventPump::clearQuit();
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_TRUE(pump());
    EXPECT_FALSE(window->isWindowActive());
}

TEST_F(WindowTest, ScriptsQuitWithAnExitCodeThroughTheWindow) {
    // postQuit is reached through reflection as scripts call it; its argument 7 becomes the quit
    // code the pump reports.
    ReflectorPtr postQuit = WindowSystem2::staticType->getMember("postQuit"_s);
    ASSERT_TRUE(postQuit);
    ErrorReturn<Variant> r = postQuit->call(window->getTypedHandle(), 7);
    ASSERT_TRUE(r.code.succeeded()) << r.code.toString().toCString();
    EXPECT_FALSE(pump());
    EXPECT_EQ(EventPump::quitCode(), 7);
}

TEST_F(WindowTest, CursorModesSwitchAndRefuseUnknownValues) {
    window->setCursorMode(WindowSystem2::CURSOR_ABSOLUTE);
    EXPECT_EQ(window->getCursorMode(), WindowSystem2::CURSOR_ABSOLUTE);
    window->setCursorMode(WindowSystem2::CURSOR_RELATIVE);
    EXPECT_EQ(window->getCursorMode(), WindowSystem2::CURSOR_RELATIVE);

    LogCapture log;
    // 5 is no cursor mode: the mode stays relative and one line is logged.
    window->setCursorMode(static_cast<WindowSystem2::CursorMode>(5));
    EXPECT_EQ(window->getCursorMode(), WindowSystem2::CURSOR_RELATIVE);
    EXPECT_EQ(log.count("Invalid cursor mode 5"), 1);

    // Holding the cursor needs the focus; the offscreen driver cannot hold
    // one and says so once.
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    pump();
    window->constrainCursorIfNeeded();
    window->constrainCursorIfNeeded();
    // At most one message from two calls: zero is also allowed, where the driver does hold the
    // cursor.
    EXPECT_LE(log.count("The cursor is not held"), 1);
}

}  // namespace
