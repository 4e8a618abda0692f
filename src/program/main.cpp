// The program: brings the engine up in a fixed order, opens the game window,
// alternates between handling the window's events and running one game frame
// until the quit request arrives, then tears everything down.
//
// It reads no command line: the first level is named by the Python module
// "GameConfig", the scripts and assets are found beside the working folder
// ("../scripts", "../assets/..."), so the program runs from bin/. Three
// environment variables of its own are for scripted runs: KIVRA_FIXED_STEP=1
// makes every frame last 1/60 s of game time whatever the wall clock says,
// so that input played by frame number does the same every run;
// KIVRA_FRAME_TIMES gives chosen frames of such a run other lengths
// (FrameTimes); and KIVRA_PROBE makes the loop report the game's state after
// every frame (StateProbe).

#include "core/base/Assertions.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/input/InputSystem.h"
#include "core/level/Coordinator.h"
#include "core/system/GameLoopSystem.h"
#include "core/system/SystemSystem.h"
#include "core/time/SteppedTimeSource.h"
#include "core/time/TimeSource.h"
#include "core/time/TimeSystem.h"
#include "core/window/WindowSystem2.h"
#include "platform/input/EventPump.h"
#include "program/FrameTimes.h"
#include "program/GameScripts.h"
#include "program/StateProbe.h"
#include "reflection/python/PythonIntegration.h"
#include "render/device/GraphicsSystem2.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Start-up step: the first level, named by "GameConfig". A broken
// "GameConfig" ends the program: there is nothing to play.
void loadFirstLevel() {
    String levelName;
    try {
        levelName = readInitialLevelName();
    } catch (...) {
        const String traceback = describeCurrentException();
        Assertions::prepareAssert(AM_CRITICAL_ASSERT, AC_GENERAL, nullptr, "main", 78, traceback.toCString());
        Assertions::endProcess();
    }

    // A level script that fails is reported by loadLevel, which answers the
    // invalid handle; the game then runs without a level until it is closed.
    Handle<Coordinator> level = loadLevel(levelName);
    if (!level.lookup())
        KV_LOG(Logger_::I_ERROR,
               formatText("The first level \"%s\" did not load; the game runs without a level.", levelName));
    if (GameLoopSystem* loop = getSystemDeref<GameLoopSystem>())
        loop->setCurrentlyActiveCoordinator(level);
}

// Start-up step, for scripted runs (KIVRA_FIXED_STEP=1): the time source is
// the fixed-step one whose clock is its frames, before the first level can
// read the clock (the logo screen measures its wait on it). Answers whether
// the clock is the fixed-step one.
bool useFixedStepIfAsked() {
    const char* fixed = std::getenv("KIVRA_FIXED_STEP");
    if (!fixed || std::strcmp(fixed, "1") != 0)
        return false;
    TimeSystem* time = getSystemDeref<TimeSystem>();
    if (!time)
        return false;
    if (TimeSource* made = time->getSource().lookup().get())
        made->murder();
    time->setSource(Handle<TimeSource>());
    time->setSource(ReflectorPtr(SteppedTimeSource::staticType));
    time->checkTPS();
    KV_LOG(Logger_::I_INFO, "Every frame lasts 1/60 s of game time (KIVRA_FIXED_STEP).");
    return true;
}

// Start-up step, for scripted runs: the frame lengths of KIVRA_FRAME_TIMES.
// Only the fixed-step clock plays them: on the wall clock a frame lasts as
// long as it takes.
std::unique_ptr<FrameTimes> frameTimesIfAsked(bool fixedStep) {
    if (fixedStep)
        return FrameTimes::fromEnvironment();
    const char* times = std::getenv("KIVRA_FRAME_TIMES");
    if (times && *times)
        KV_LOG(Logger_::I_WARNING, "KIVRA_FRAME_TIMES is ignored without KIVRA_FIXED_STEP=1.");
    return nullptr;
}

// Before each frame of a scripted run with chosen frame lengths: the
// fixed-step clock's length of that frame (loop passes counted from 1).
void setFrameLength(const FrameTimes& times, uint64_t frame) {
    TimeSystem* time = getSystemDeref<TimeSystem>();
    SteppedTimeSource* source =
        time ? checked_handle_cast<SteppedTimeSource>(time->getSource()).lookup().get() : nullptr;
    if (!source)
        return;
    const double seconds = times.secondsOf(frame);
    source->setFrameTicks(seconds > 0.0 ? TimerTicks(std::llround(seconds * double(SteppedTimeSource::tickRate)))
                                        : SteppedTimeSource::kFrameTicks);
}

// Start-up step: a time source exists, and the first frame's interval starts
// now rather than with the start-up work above.
void startClock() {
    TimeSystem* time = getSystemDeref<TimeSystem>();
    if (!time)
        return;
    time->checkTPS();
    if (TimeSource* source = time->getSource().lookup().get())
        source->newFrame();
}

int runMainLoop(StateProbe* probe, const FrameTimes* frameTimes) {
    SystemSystem::setMainLoopRunning(true);
    for (uint64_t frame = 1;; ++frame) {
        InputSystem* input = getSystemDeref<InputSystem>();
        if (input)
            input->update();

        WindowSystem2* window = getSystemDeref<WindowSystem2>();
        if (!window) {
            KV_LOG(Logger_::I_CRITICAL, "The game window is gone; the game cannot go on.");
            EventPump::postQuit(1);
            break;
        }
        if (!window->pumpMessages())
            break;

        if (frameTimes)
            setFrameLength(*frameTimes, frame);
        if (GameLoopSystem* loop = getSystemDeref<GameLoopSystem>())
            loop->doFrame();
        if (probe)
            probe->afterFrame();
    }
    SystemSystem::setMainLoopRunning(false);
    return EventPump::quitCode();
}

void shutDown() {
    if (GameLoopSystem* loop = getSystemDeref<GameLoopSystem>())
        if (Coordinator* level = loop->getCurrentlyActiveCoordinator().lookup().get())
            if (!level->isDying())
                level->murder();
    SystemSystem::shutdown();
}

}  // namespace

int main() {
    WindowSystem2::registerWindowClass();
    SystemSystem::bootstrap();
    initPython();
    installScriptSystemConfigurator();
    const std::unique_ptr<FrameTimes> frameTimes = frameTimesIfAsked(useFixedStepIfAsked());

    loadFirstLevel();
    startClock();

    // The input system opens the game window (it reads the cursor's place in
    // it) and owns the event queue that the loop drains.
    getSystemDeref<InputSystem>();
    // The graphics device on that window, and its frame around every level's
    // drawing.
    getSystemDeref<GraphicsSystem2>();

    const std::unique_ptr<StateProbe> probe = StateProbe::fromEnvironment();
    const int exitCode = runMainLoop(probe.get(), frameTimes.get());
    shutDown();
    return exitCode;
}
