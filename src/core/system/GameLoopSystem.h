#pragma once

#include "core/base/String.h"
#include "core/object/Handle.h"
#include "core/system/System.h"
#include "reflection/runtime/EnableReflector.h"

class Coordinator;
class TimeKeeper;

// Runs one game frame per pass of the main loop: keeps the current level and
// the game-loop clock (the clock every level's timers are advanced from), and
// carries out level changes.
//
// A level change asked for during a frame is only queued; the next frame
// performs it at its start: the current level is murdered, the level
// "LoadingScreen" is loaded and run for two frames and murdered, the queued
// level is loaded, and the dead levels are destroyed before the new level's
// first frame, which runs in that same call.
class GameLoopSystem : public System {
    ENABLE_REFLECTOR_AND_DC(GameLoopSystem)
public:
    // One frame: a new profiler frame, the time source's frame boundary
    // advancing the game-loop clock, a queued level change (above), the
    // current level's frame, then the cremation of everything murdered.
    //
    // Levels that do not load are skipped rather than run: when the loading
    // screen fails, the change goes on without it. The current level is
    // murdered only once the queued level exists, so when the queued level
    // fails to load the current level stays (the failure is in the log).
    // Without a live current level the frame runs no level frame.
    void doFrame();

    // Queues a change to `levelName` for the start of the next frame. A
    // later request before then replaces it; the empty name cancels it.
    void queueLoadLevel(const String& levelName);
    String getQueuedLevel() const { return queuedLevel; }

    // Changes the level at once, without the loading screen: loads
    // `levelName`, makes it the current level and murders the old one, which
    // (when this runs inside the old level's frame) finishes that frame and
    // is destroyed at its end. A level that does not load leaves the current
    // one running; the failure is in the log. True when the level changed.
    bool changeLevelNow(const String& levelName);

    // Makes `c` the current level; the previous one is left alive (and no
    // longer runs) until something murders it.
    void setCurrentlyActiveCoordinator(Handle<Coordinator> c);
    Handle<Coordinator> getCurrentlyActiveCoordinator() const { return currentCoordinator; }

    // The game-loop clock (an unnamed child of the game loop), created on
    // first use and again whenever the previous one has died.
    TimeKeeper* getTime();

    void systemStartup() override;
    void systemShutdown() override;
    DependencyList systemDependencies() override;

private:
    GameLoopSystem();
    ~GameLoopSystem() override;

    Handle<Coordinator> currentCoordinator;
    Handle<TimeKeeper> time;
    String queuedLevel;
};

// The game loop system (created on first request); null without a system
// registry.
GameLoopSystem* GameLoop();
