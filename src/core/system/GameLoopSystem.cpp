#include "core/system/GameLoopSystem.h"

#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/base/ScopedFlag.h"
#include "core/level/Coordinator.h"
#include "core/object/EngineActivity.h"
#include "core/object/FrameInProgressScope.h"
#include "core/profiler/ProfilerSystem.h"
#include "core/system/SystemSystem.h"
#include "core/time/TimeKeeper.h"
#include "core/time/TimeSystem.h"
#include "reflection/runtime/IReflectedThing.h"

namespace {

// "c:/" paths start at the current level.
Handle<Object> currentLevelRoot() {
    GameLoopSystem* loop = GameLoop();
    return loop ? unchecked_handle_cast<Object>(loop->getCurrentlyActiveCoordinator()) : Handle<Object>();
}

// Performs the level change queued in `queuedLevel` (and empties it); answers
// the level to run this frame. Not a member, so that scripts cannot run it
// by name in the middle of a frame.
Handle<Coordinator> changeLevel(String& queuedLevel, Handle<Coordinator> current) {
    static const String loadingScreenName = "LoadingScreen"_s;

    Handle<Coordinator> loadingScreen = loadLevel(loadingScreenName);
    // Two whole frames, so the loading screen is drawn and shown twice. Its
    // own updaters may queue another level meanwhile; the last request wins.
    for (int i = 0; i < 2; ++i)
        if (Coordinator* screen = loadingScreen.lookup().get())
            screen->doFrame();

    // Taken before the new level is built, so a change that the new level
    // itself queues while loading waits for the next frame instead of being
    // dropped.
    String wanted = queuedLevel;
    queuedLevel = String();
    Handle<Coordinator> next;
    if (!wanted.empty())
        next = loadLevel(wanted);

    // The old level goes only once the new one exists; otherwise the game
    // stays where it was.
    bool loaded = next.lookup().get() != nullptr;
    if (loaded) {
        if (Coordinator* old = current.lookup().get())
            if (!old->isDying())
                old->murder();
    } else if (!wanted.empty()) {
        KV_LOG(Logger_::I_ERROR, formatText("GameLoopSystem: the level \"%s\" did not load; the current level "
                                            "stays.",
                                            wanted));
    }
    if (Coordinator* screen = loadingScreen.lookup().get())
        if (!screen->isDying())
            screen->murder();

    // The old level and the loading screen are destroyed only now, after the
    // new level has been built.
    cremateDeadObjects();
    return loaded ? next : current;
}

}  // namespace

GameLoopSystem::GameLoopSystem() = default;

GameLoopSystem::~GameLoopSystem() = default;

void GameLoopSystem::systemStartup() {
    setCurrentLevelResolver(&currentLevelRoot);
}

void GameLoopSystem::systemShutdown() {
    setCurrentLevelResolver(nullptr);
}

System::DependencyList GameLoopSystem::systemDependencies() {
    return DependencyList();
}

TimeKeeper* GameLoopSystem::getTime() {
    if (TimeKeeper* clock = time.lookup().get())
        return clock;
    Handle<Object> made = TimeKeeper::staticType->construct_a(DefaultAllocator(), defaultAllocationCategory);
    TimeKeeper* clock = checked_handle_cast<TimeKeeper>(made).lookup().get();
    KV_CHECK_LOG(clock, Logger_::I_ERROR, nullptr, "GameLoopSystem: could not create the game-loop clock.");
    time = clock->getTypedHandle();
    clock->setParent(getHandle());
    return clock;
}

void GameLoopSystem::queueLoadLevel(const String& levelName) {
    queuedLevel = levelName;
}

bool GameLoopSystem::changeLevelNow(const String& levelName) {
    Handle<Coordinator> next = loadLevel(levelName);
    Coordinator* level = next.lookup().get();
    KV_CHECK_LOG(level && !level->isDying(), Logger_::I_ERROR, false,
                 "GameLoopSystem: the level \"%s\" did not load; the current level "
                 "stays.",
                 levelName);
    Handle<Coordinator> old = currentCoordinator;
    currentCoordinator = next;
    if (Coordinator* previous = old.lookup().get())
        if (previous != level && !previous->isDying())
            previous->murder();
    return true;
}

void GameLoopSystem::setCurrentlyActiveCoordinator(Handle<Coordinator> c) {
    currentCoordinator = c;
}

void GameLoopSystem::doFrame() {
    // One frame at a time: a frame asked for from inside a frame, a level
    // load or a cremation (a script, a level's build, a __del__) would run
    // the level under the code that is running it.
    KV_CHECK_LOG(!EngineActivity::isFrameRunning() && !EngineActivity::isLevelLoadRunning() &&
                     !EngineActivity::isCremationRunning(),
                 Logger_::I_ERROR, , "GameLoopSystem::doFrame refused: %s is already running.",
                 EngineActivity::busyWith());
    // The level change is part of the frame: whatever is murdered and asked
    // to be cremated anywhere in it (even this system) is destroyed only when
    // the frame ends, after the last use of `this` below.
    FrameInProgressScope frame;
    ScopedFlag running(EngineActivity::frameFlag());

    if (ProfilerSystem* profiler = getSystemDeref<ProfilerSystem>())
        profiler->newFrame();

    TimerTicks elapsed = 0;
    if (TimeSystem* timeSystem = getSystemDeref<TimeSystem>()) {
        timeSystem->checkTPS();
        elapsed = timeSystem->newFrame();
    }
    if (TimeKeeper* clock = getTime())
        clock->newFrame(elapsed);

    Handle<Coordinator> current = currentCoordinator;
    if (!queuedLevel.empty())
        current = changeLevel(queuedLevel, current);
    currentCoordinator = current;

    if (Coordinator* level = current.lookup().get())
        level->doFrame();

    cremateDeadObjects();
}

GameLoopSystem* GameLoop() {
    return getSystemDeref<GameLoopSystem>();
}
