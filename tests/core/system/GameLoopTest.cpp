// The game loop: one frame per call on the game-loop clock, and level changes
// through the loading screen, with levels built by the game's own loader.

#include "support/LevelScriptsSupport.h"

#include "core/level/MapRootEntity.h"
#include "core/level/PersistentStateComponent.h"
#include "core/profiler/ProfilerSystem.h"
#include "core/time/TimeKeeper.h"
#include "reflection/runtime/Variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace frametest;
typedef std::vector<std::string> Lines;

namespace {

class GameLoopTest : public ScriptedLevelTest {
protected:
    void SetUp() override {
        ScriptedLevelTest::SetUp();
        // Every frame of every level runs this system updater once.
        systemUpdaters() = {{"s", 100}};
        getSystem<TraceSystem>();
    }

    GameLoopSystem& loop() { return *GameLoop(); }
    Handle<Coordinator> current() { return loop().getCurrentlyActiveCoordinator(); }
    std::string currentName() {
        Coordinator* c = get(current());
        return c ? std::string(c->getLevelName().view()) : "<none>";
    }
    size_t count(const std::string& line) { return std::count(trace().begin(), trace().end(), line); }
};

TEST_F(GameLoopTest, AFrameTicksTheClockAndRunsTheCurrentLevel) {
    ProfilerSystem* profiler = getSystemDeref<ProfilerSystem>();
    int32_t framesBefore = profiler->getFrameCount();

    loop().doFrame();  // no level yet: only the clock moves
    EXPECT_EQ(loop().getTime()->getFrameTime(), 68);
    EXPECT_EQ(profiler->getFrameCount(), framesBefore + 1);
    EXPECT_TRUE(trace().empty());

    Handle<Coordinator> a = makeCurrent("LevelA");
    ASSERT_TRUE(a.lookup());
    trace().clear();
    loop().doFrame();
    loop().doFrame();
    EXPECT_EQ(trace(), (Lines{"system s", "A", "system s", "A"}));
    EXPECT_EQ(get(a)->getTimer(str("master"))->getValue(), 136);
    EXPECT_EQ(loop().getTime()->getValue(), 3 * 68);

    // "c:/" paths start at the current level.
    EXPECT_EQ(getObjectByPath(str("c:/BranchPostOffice/postOffice")),
              get(a)->getDescendantByPath(str("BranchPostOffice/postOffice")));
}

TEST_F(GameLoopTest, AQueuedChangeShowsTheLoadingScreenTwiceThenTheNewLevel) {
    Handle<Coordinator> a = makeCurrent("LevelA");
    loop().doFrame();
    trace().clear();
    LogLines log;

    loop().queueLoadLevel(str("LevelB"));
    EXPECT_EQ(trace(), Lines{});  // only queued
    loop().doFrame();
    // Two loading-screen frames (system updaters only), the new level built,
    // the new level's first frame, then, when the frame ends, the old level
    // destroyed (the change is part of the frame: nothing is freed under it).
    EXPECT_EQ(trace(), (Lines{"system s", "system s", "note built B", "system s", "B", "murder A"}));
    EXPECT_EQ(log.count("LoadingScreen/loadLevel completed in"), 1u);
    EXPECT_EQ(currentName(), "LevelB");
    EXPECT_FALSE(a.lookup());
    EXPECT_TRUE(loop().getQueuedLevel().empty());
}

TEST_F(GameLoopTest, TheLastRequestBeforeTheChangeWins) {
    struct Case {
        const char* name;
        std::vector<const char*> queued;  // before the frame
        const char* queuedDuringLoading;  // by the loading screen's frames
        const char* expectedLevel;
        Lines built;
    };
    const std::vector<Case> cases = {
        {"twice in one frame", {"LevelB", "LevelC"}, nullptr, "LevelC", {"note built C"}},
        {"an empty name cancels", {"LevelB", ""}, nullptr, "LevelA", {}},
        {"requested while loading", {"LevelB"}, "LevelC", "LevelC", {"note built C"}},
        {"the current level reloads", {"LevelA"}, nullptr, "LevelA", {"note built A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle<Coordinator> a = makeCurrent("LevelA");
        trace().clear();
        for (const char* name : c.queued)
            loop().queueLoadLevel(str(name));
        bool queuedOnce = false;
        if (c.queuedDuringLoading)
            onSystemTick() = [&](const std::string&) {
                if (!queuedOnce)
                    loop().queueLoadLevel(str(c.queuedDuringLoading));
                queuedOnce = true;
            };
        loop().doFrame();
        onSystemTick() = nullptr;

        EXPECT_EQ(currentName(), c.expectedLevel);
        Lines built;
        for (const std::string& line : trace())
            if (line.rfind("note built", 0) == 0)
                built.push_back(line);
        EXPECT_EQ(built, c.built);
        // The old level survives only a cancelled change.
        EXPECT_EQ(a.lookup().get() != nullptr, c.built.empty());
        if (!c.built.empty()) {
            // Reloading: the fresh instance exists before the old one dies.
            auto builtAt = std::find(trace().begin(), trace().end(), c.built.back());
            auto murderAt = std::find(trace().begin(), trace().end(), "murder A");
            EXPECT_LT(builtAt, murderAt);
        }
        if (Coordinator* left = get(current()))
            left->murder();
        if (Coordinator* old = get(a))
            if (!old->isDying())
                old->murder();
        loop().setCurrentlyActiveCoordinator(Handle<Coordinator>());
        cremateDeadObjects();
    }
}

TEST_F(GameLoopTest, AChangeQueuedByTheNewLevelWhileItBuildsRunsNextFrame) {
    Handle<Coordinator> a = makeCurrent("LevelA");
    loop().queueLoadLevel(str("ChainToC"));
    loop().doFrame();
    EXPECT_EQ(currentName(), "ChainToC");
    EXPECT_EQ(loop().getQueuedLevel().view(), "LevelC");

    loop().doFrame();
    EXPECT_EQ(currentName(), "LevelC");
    EXPECT_TRUE(loop().getQueuedLevel().empty());

    if (Coordinator* left = get(current()))
        left->murder();
    loop().setCurrentlyActiveCoordinator(Handle<Coordinator>());
    cremateDeadObjects();
    EXPECT_EQ(a.lookup().get(), nullptr);
}

TEST_F(GameLoopTest, ALevelThatFailsToLoadLeavesTheGameWhereItWas) {
    Handle<Coordinator> a = makeCurrent("LevelA");
    LogLines log;
    for (const char* bad : {"BrokenLevel", "NoSuchLevel", "../LevelB"}) {
        SCOPED_TRACE(bad);
        trace().clear();
        boxes().clear();
        loop().queueLoadLevel(str(bad));
        loop().doFrame();
        // The loading screen came and went; the old level runs on.
        EXPECT_EQ(trace(), (Lines{"system s", "system s", "system s", "A"}));
        EXPECT_EQ(current(), a);
        EXPECT_TRUE(loop().getQueuedLevel().empty());
    }
    EXPECT_EQ(log.count("did not load; the current level stays", Logger_::I_ERROR), 3u);
    // The script errors were reported with their tracebacks.
    EXPECT_GE(log.count("RuntimeError: the level script is broken"), 1u);
    EXPECT_GE(log.count("No module named 'NoSuchLevel'"), 1u);
    EXPECT_EQ(log.count("is not a level name", Logger_::I_ERROR), 1u);
    EXPECT_EQ(boxes().size(), 0u);  // the last one was refused before any script ran
}

TEST_F(GameLoopTest, AnImmediateChangeReplacesTheLevelInsideItsFrame) {
    Handle<Coordinator> a = makeCurrent("LevelA");
    LogLines log;
    // Asked for from inside A's frame (as a console command or a key handler
    // does): B is current at once, A finishes that frame and goes at its end.
    bool changed = false;
    int ticks = 0;
    onSystemTick() = [&](const std::string&) {
        if (ticks++ == 0)
            changed = loop().changeLevelNow(str("LevelB"));
    };
    trace().clear();
    loop().doFrame();
    onSystemTick() = nullptr;
    EXPECT_TRUE(changed);
    EXPECT_EQ(currentName(), "LevelB");
    EXPECT_EQ(trace(), (Lines{"system s", "note built B", "A", "murder A"}));  // no loading screen
    EXPECT_FALSE(a.lookup());
    EXPECT_EQ(log.count("LoadingScreen/loadLevel"), 0u);

    // A level that does not load changes nothing.
    Handle<Coordinator> b = current();
    for (const char* bad : {"BrokenLevel", "NoSuchLevel", "../LevelA"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(loop().changeLevelNow(str(bad)));
        EXPECT_EQ(current(), b);
        EXPECT_FALSE(get(b)->isDying());
    }
    EXPECT_EQ(log.count("did not load; the current level stays", Logger_::I_ERROR), 3u);
    get(b)->murder();
    loop().setCurrentlyActiveCoordinator(Handle<Coordinator>());
    cremateDeadObjects();
}

TEST_F(GameLoopTest, AnotherCurrentLevelLeavesThePreviousOneAlone) {
    Handle<Coordinator> a = makeCurrent("LevelA");
    Handle<Coordinator> b = load("LevelB");
    loop().setCurrentlyActiveCoordinator(b);
    trace().clear();
    loop().doFrame();
    EXPECT_EQ(trace(), (Lines{"system s", "B"}));
    EXPECT_TRUE(a.lookup());
    EXPECT_FALSE(get(a)->isDying());

    // Without a level that still exists, frames run no level.
    get(b)->murder();
    cremateDeadObjects();
    trace().clear();
    loop().doFrame();
    EXPECT_TRUE(trace().empty());
}

// ---- hostile level scripts ---------------------------------------------------

TEST_F(GameLoopTest, WhatALevelChangeCrematesWaitsForTheEndOfTheFrame) {
    // The new level's build murders the game loop and asks for cremation at
    // once: nothing is freed under the running frame; the loop goes when the
    // frame has ended.
    makeCurrent("LevelA");
    Handle<GameLoopSystem> loopHandle = checked_handle_cast<GameLoopSystem>(up(loop().getHandle()));
    loop().queueLoadLevel(str("KillsTheLoop"));
    trace().clear();
    loop().doFrame();
    EXPECT_NE(std::find(trace().begin(), trace().end(), "note loop after cremation: alive"), trace().end());
    EXPECT_FALSE(loopHandle.lookup());
    EXPECT_EQ(GameLoop(), nullptr);
}

TEST_F(GameLoopTest, AFrameOrALevelLoadRefusesASecondOneFromItsScripts) {
    // The build of NestedFrame queues LevelB and asks for a frame of the game
    // loop and of its own level while it is being loaded.
    LogLines log;
    Handle<Coordinator> nested = load("NestedFrame");
    ASSERT_TRUE(nested.lookup());
    EXPECT_EQ(count("note built B"), 0u);  // no frame built the queued level
    EXPECT_EQ(count("note built Nested"), 1u);
    EXPECT_EQ(loop().getQueuedLevel().view(), "LevelB");
    EXPECT_EQ(log.count("GameLoopSystem::doFrame refused: a level load is already running", Logger_::I_ERROR), 1u);
    EXPECT_EQ(log.count("refused: a level load is already running", Logger_::I_ERROR), 2u);

    // A level's frame asked for from inside that same frame is refused too.
    loop().setCurrentlyActiveCoordinator(nested);
    loop().queueLoadLevel(String());
    int inner = 0;
    onSystemTick() = [&](const std::string&) {
        if (inner++ == 0)
            get(nested)->doFrame();
    };
    loop().doFrame();
    onSystemTick() = nullptr;
    EXPECT_EQ(log.count("its own frame is already running", Logger_::I_ERROR), 1u);
}

TEST_F(GameLoopTest, ALevelScriptCannotTearTheEngineDown) {
    SystemSystem* registry = SystemSystem::getInstance();
    LogLines log;
    Handle<Coordinator> level = load("TearsDown");
    ASSERT_TRUE(level.lookup());
    EXPECT_EQ(count("note built TearsDown"), 1u);
    EXPECT_EQ(SystemSystem::getInstance(), registry);
    EXPECT_FALSE(SystemSystem::isMainLoopRunning());
    EXPECT_EQ(log.count("Refusing to shut the systems down while", Logger_::I_ERROR), 1u);
    EXPECT_EQ(log.count("Refusing to bootstrap the systems while", Logger_::I_ERROR), 1u);
    EXPECT_EQ(log.count("Refusing to change the main-loop state while", Logger_::I_ERROR), 1u);
    // Outside every script, frame and load the program still shuts down
    // (the fixture's TearDown does).
}

TEST_F(GameLoopTest, AReplayedCallThatLoadsItsOwnMapDoesNotReplayAgain) {
    Handle<Coordinator> level = load("LevelA");
    ASSERT_TRUE(level.lookup());
    PersistentStateComponent* persist =
        checked_handle_cast<PersistentStateComponent>(get(level)->getDescendantByPath(str("PersistentState/persist")))
            .lookup()
            .get();
    ASSERT_NE(persist, nullptr);
    // From the map root, ".." is the level: replaying loads the map again.
    persist->addFunctionOneArg(str(".."), str("loadMap"), Variant(str("beta")));
    LogLines log;
    Handle<MapRootEntity> map = get(level)->loadMap(str("beta"));
    EXPECT_TRUE(map.lookup());
    EXPECT_EQ(log.count("is not replayed again inside the replay", Logger_::I_ERROR), 1u);
}

}  // namespace
