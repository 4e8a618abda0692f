// The per-frame schedule: the merged walk over several updater sets, and a
// level's frame with its systems, managers, sub-coordinators and loop states.

#include "support/FrameTestSupport.h"

#include "core/profiler/ProfilerSystem.h"
#include "core/system/CombinedUpdaterRange.h"
#include "core/system/UpdaterIterator.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/PartialFunctionApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

using namespace frametest;
typedef std::vector<std::string> Lines;

// Builds one updater per entry of frametest::systemUpdaters(), each a partial application of this
// system's "tick" member with the updater's own name bound as its argument, so every tick can
// trace which updater fired. The last argument true is the runOnStop flag, which is why "system s"
// runs under every loop state in the tests below. The table is read when this is called, so a test
// sets it before the first getSystem<TraceSystem>().
UpdaterSet TraceSystem::getUpdaters() {
    UpdaterSet set;
    ReflectorPtr tickMember = getType()->getMember("tick"_s);
    for (const auto& [name, priority] : frametest::systemUpdaters()) {
        String n = String::copyFrom(name);
        set.insert(Updater(n, PartialFunctionApplication::construct(tickMember, getHandle(), n), priority, true));
    }
    return set;
}

namespace {

// ---- the merged walk -------------------------------------------------------------

UpdaterSet setOf(std::initializer_list<std::pair<const char*, int>> updaters) {
    // These updaters have no callable (empty ReflectorPtr); the merge tests only look at names,
    // priorities and which set an updater came from.
    UpdaterSet set;
    for (const auto& [name, priority] : updaters)
        set.insert(Updater(String::copyFrom(name), ReflectorPtr(), priority));
    return set;
}

// The position of each set in the vector becomes the range index that UpdaterIterator::index()
// reports, so the order of the arguments decides the tie order.
CombinedUpdaterRange rangeOf(const std::vector<const UpdaterSet*>& sets) {
    CombinedUpdaterRange::IteratorList begins, ends;
    for (const UpdaterSet* s : sets) {
        begins.push_back(s->begin());
        ends.push_back(s->end());
    }
    return CombinedUpdaterRange(begins, ends);
}

// "name@range" for every updater of the walk.
Lines walk(const CombinedUpdaterRange& range) {
    Lines out;
    const UpdaterIterator end = range.end();
    for (UpdaterIterator it = range.begin(); it != end; ++it)
        out.push_back(std::string(it->updaterName.view()) + "@" + std::to_string(it.index()));
    return out;
}

TEST(UpdaterMergeTest, AscendingPriorityWithLowerRangesFirstOnTies) {
    UpdaterSet systems = setOf({{"constrain", 50}, {"begin", 1000001}, {"end", 90000000}});
    UpdaterSet level = setOf({{"tvlogo", 120}, {"cursor", 120}, {"draw", 1000001}, {"hud", -5}});
    UpdaterSet sub = setOf({{"subCursor", 120}, {"first", -5}});
    UpdaterSet empty;
    // Worked order: hud (level, set 1) and first (sub, set 3) share -5, so the lower set goes
    // first; at 120 the level's tvlogo and cursor come in insertion order before subCursor from
    // set 3; at 1000001 begin (set 0) precedes draw (set 1). The empty set sits at index 2 and
    // contributes nothing, but it keeps sub at index 3.
    EXPECT_EQ(walk(rangeOf({&systems, &level, &empty, &sub})),
              (Lines{"hud@1", "first@3", "constrain@0", "tvlogo@1", "cursor@1", "subCursor@3", "begin@0", "draw@1",
                     "end@0"}));
    // Empty sets, and no sets at all, give an empty walk.
    EXPECT_TRUE(walk(rangeOf({&empty, &empty})).empty());
    EXPECT_TRUE(walk(rangeOf({})).empty());

    // The index is -1 at the end.
    CombinedUpdaterRange r = rangeOf({&systems});
    UpdaterIterator end = r.end();
    EXPECT_EQ(end.index(), -1);
}

TEST(UpdaterMergeTest, UpdatersAddedToTheRunningSetAreReachedWhenTheySortLater) {
    UpdaterSet a = setOf({{"a100", 100}, {"a300", 300}});
    UpdaterSet b = setOf({{"b200", 200}});
    CombinedUpdaterRange range = rangeOf({&a, &b});
    Lines seen;
    const UpdaterIterator end = range.end();
    for (UpdaterIterator it = range.begin(); it != end; ++it) {
        seen.push_back(std::string(it->updaterName.view()));
        if (seen.back() == "b200") {
            // These three are inserted into b while the walk stands on b200: b250 sorts after the
            // position and is reached, b200bis ties and is placed behind the running one so it is
            // reached next, and b50 sorts before it and is only seen by a fresh walk.
            b.insert(Updater(String::copyFrom("b250"), ReflectorPtr(), 250));     // after the running one
            b.insert(Updater(String::copyFrom("b200bis"), ReflectorPtr(), 200));  // equal: behind the running one
            b.insert(Updater(String::copyFrom("b50"), ReflectorPtr(), 50));       // before it: next walk
            // Another set waits at its next updater (a300): what sorts in
            // front of that position is first reached by the next walk.
            a.insert(Updater(String::copyFrom("a250"), ReflectorPtr(), 250));
        }
    }
    EXPECT_EQ(seen, (Lines{"a100", "b200", "b200bis", "b250", "a300"}));
    // A fresh walk sees all seven: b50 first, and a250 between b200bis and b250 because at 250 the
    // lower set, a, wins the tie.
    EXPECT_EQ(walk(rangeOf({&a, &b})), (Lines{"b50@1", "a100@0", "b200@1", "b200bis@1", "a250@0", "b250@1", "a300@0"}));
}

// ---- a level's frame -----------------------------------------------------------------

class ScheduleTest : public FrameTest {
protected:
    // Starts TraceSystem with updaters at these priorities.
    void startTraceSystem(std::vector<std::pair<std::string, int>> updaters) {
        // Must be set before getSystem builds TraceSystem, because its getUpdaters reads this
        // table at that point.
        systemUpdaters() = std::move(updaters);
        ASSERT_TRUE(getSystem<TraceSystem>().lookup());
    }
};

TEST_F(ScheduleTest, SystemsThenLevelThenSubCoordinatorsInPriorityOrder) {
    startTraceSystem({{"constrain", 50}, {"tie", 120}, {"beginFrame", 1000001}, {"present", 91000000}});
    Handle<Coordinator> level = newLevel();
    Handle<Coordinator> sub = newLevel("Sub");
    get(level)->setSubCoordinator(sub);

    // Created out of registry order: within the level, equal priorities run
    // in the order the managers were created.
    traced(level, "button");
    traced(level, "tvlogo");
    traced(level, "player");
    traced(level, "cursor");
    traced(level, "debugDrawCollector");
    traced(sub, "cursor", "subCursor");
    traced(sub, "dummy", "subDummy");

    frame(level);
    // Worked reading: system constrain at 50 comes first; at 120 the systems' "tie" beats the
    // level's tvlogo and cursor, which beat the sub's subCursor, because ties go to the lower
    // range; beginFrame and present at their large priorities are placed among and after the
    // level's updaters.
    EXPECT_EQ(trace(), (Lines{"system constrain", "system tie", "tvlogo", "cursor", "subCursor", "player", "subDummy",
                              "button", "system beginFrame", "debugDrawCollector", "system present"}));

    // The managers' updaters are named after the managers.
    Lines names;
    for (const Updater& u : get(level)->getManagerUpdaters())
        names.push_back(std::string(u.updaterName.view()));
    // Listed in schedule order, not creation order: button was created first yet comes fourth.
    EXPECT_EQ(names,
              (Lines{"tvlogoManager", "cursorManager", "playerManager", "buttonManager", "debugDrawCollectorManager"}));
}

// Which of a level's components run under each loop state, whether its timers
// advance and what the state becomes.
TEST_F(ScheduleTest, LoopStatesDecideWhatRunsAndWhetherTimeMoves) {
    // One loop state to set, the trace expected from the following frame, whether the level's
    // timers gain that frame's 100 ticks, and the state read back afterwards.
    struct Case {
        Coordinator::LoopControlState state;
        Lines expected;
        bool timersMove;
        Coordinator::LoopControlState after;
    };
    const std::vector<Case> cases = {
        {Coordinator::LOOP_RUN, {"system s", "cursor", "player", "dummy", "form", "menu"}, true, Coordinator::LOOP_RUN},
        {Coordinator::LOOP_STEP,
         {"system s", "cursor", "player", "dummy", "form", "menu"},
         true,
         Coordinator::LOOP_STOP},
        {Coordinator::LOOP_STOP, {"system s", "cursor", "form", "menu"}, true, Coordinator::LOOP_STOP},
        {Coordinator::LOOP_ALL_STOP, {"system s"}, false, Coordinator::LOOP_ALL_STOP},
        // A number no state has is refused: a new level's LOOP_RUN stays.
        {static_cast<Coordinator::LoopControlState>(7),
         {"system s", "cursor", "player", "dummy", "form", "menu"},
         true,
         Coordinator::LOOP_RUN},
    };
    startTraceSystem({{"s", 100}});
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        Handle<Coordinator> level = newLevel();
        for (const char* key : {"cursor", "player", "dummy", "form", "menu"})
            traced(level, key);
        // The first frame creates the master timer, so the timers are only fetched after it; 68
        // ticks here and 100 in the checked frame keep the two frames' amounts apart.
        frame(level, 68);  // master exists from here on
        TimeKeeper* master = get(level)->getTimer(str("master"));
        TimeKeeper* extra = get(level)->getTimer(str("slowMotion"));
        extra->setScaling(1, 1);
        // Master already holds the first frame's 68 ticks, so the check measures only the gain of
        // the second frame.
        TimerTicks masterBefore = master->getValue();

        get(level)->setLoopState(c.state);
        trace().clear();
        frame(level, 100);
        EXPECT_EQ(trace(), c.expected);
        EXPECT_EQ(master->getValue() - masterBefore, c.timersMove ? 100 : 0);
        EXPECT_EQ(extra->getValue(), c.timersMove ? 50 : 0);
        // When time does not move the level keeps the first frame's 68 as its last frame length
        // instead of recording 100.
        EXPECT_EQ(get(level)->getLastFrameTicks(), c.timersMove ? 100 : 68);
        // LOOP_STEP falls back to LOOP_STOP after its one frame; state 7 is refused, so the
        // LOOP_RUN of a new level is still read back.
        EXPECT_EQ(get(level)->getLoopState(), c.after);
    }
}

TEST_F(ScheduleTest, AStepRunsOneFrameThenTheLevelStops) {
    Handle<Coordinator> level = newLevel();
    traced(level, "player");
    traced(level, "menu");
    get(level)->setLoopState(Coordinator::LOOP_STOP);
    frame(level);
    get(level)->setLoopState(Coordinator::LOOP_STEP);
    frame(level);
    frame(level);
    // No trace system here: menu runs under LOOP_STOP and player does not, so the three frames
    // give menu, then player and menu for the single step, then menu alone once the level is
    // stopped again.
    EXPECT_EQ(trace(), (Lines{"menu", "player", "menu", "menu"}));
}

TEST_F(ScheduleTest, AnAllStoppedLevelStillRunsItsSubCoordinator) {
    startTraceSystem({{"s", 100}});
    Handle<Coordinator> level = newLevel();
    Handle<Coordinator> sub = newLevel("Sub");
    get(level)->setSubCoordinator(sub);
    traced(level, "player");
    traced(sub, "player", "subPlayer");
    frame(level, 68);
    TimerTicks masterBefore = get(level)->getTimer(str("master"))->getValue();

    get(level)->setLoopState(Coordinator::LOOP_ALL_STOP);
    trace().clear();
    frame(level, 100);
    // Under LOOP_ALL_STOP only the runOnStop system updater is left of the level's own frame, yet
    // the sub-coordinator runs in full and its time moves 100 ticks while the parent's master and
    // last frame length stay put.
    EXPECT_EQ(trace(), (Lines{"system s", "subPlayer"}));
    EXPECT_EQ(get(level)->getTimer(str("master"))->getValue(), masterBefore);
    EXPECT_EQ(get(level)->getLastFrameTicks(), 68);
    EXPECT_EQ(get(sub)->getLastFrameTicks(), 100);
}

TEST_F(ScheduleTest, TheChainEndsAtADeadSubCoordinatorAndRefusesCycles) {
    Handle<Coordinator> a = newLevel("A");
    Handle<Coordinator> b = newLevel("B");
    Handle<Coordinator> c = newLevel("C");
    get(a)->setSubCoordinator(b);
    get(b)->setSubCoordinator(c);
    traced(a, "player", "a");
    traced(b, "player", "b");
    traced(c, "player", "c");

    LogLines log;
    get(c)->setSubCoordinator(a);  // would loop
    get(a)->setSubCoordinator(a);
    EXPECT_EQ(log.count("setSubCoordinator", Logger_::I_WARNING), 2u);
    EXPECT_FALSE(get(c)->getSubCoordinator().isValid());
    EXPECT_EQ(get(a)->getSubCoordinator(), b);

    frame(a);
    EXPECT_EQ(trace(), (Lines{"a", "b", "c"}));

    get(b)->murder();
    cremateDeadObjects();
    trace().clear();
    frame(a);
    EXPECT_EQ(trace(), (Lines{"a"}));
}

TEST_F(ScheduleTest, AManagerCreatedDuringTheFrameRunsWhenItsPriorityIsStillAhead) {
    Handle<Coordinator> level = newLevel();
    Handle<Entity> extra = newEntity(up(level), "Extra");
    bool added = false;
    onComponentFrame() = [&](TraceComponent& c) {
        if (!added && std::string(c.getName().view()) == "player") {
            added = true;
            get(extra)->addComponent<TraceComponent>(str("hud"));     // 9850: later this frame
            get(extra)->addComponent<TraceComponent>(str("cursor"));  // 120: from the next frame on
            get(extra)->addComponent<TraceComponent>(str("player"));  // same manager: later in its pass
        }
    };
    traced(level, "player");
    frame(level);
    // The new player component joins the player manager that is running and is reached later in
    // its pass; hud at 9850 is still ahead this frame; the cursor manager at 120 sorts before the
    // running position and first runs in the second frame, where it leads.
    EXPECT_EQ(trace(), (Lines{"player", "player", "hud"}));
    trace().clear();
    frame(level);
    EXPECT_EQ(trace(), (Lines{"cursor", "player", "player", "hud"}));
}

TEST_F(ScheduleTest, FailingUpdatersAreReportedOrPassedOverAndTheFrameGoesOn) {
    Handle<Coordinator> level = newLevel();
    traced(level, "cursor");
    Handle<Entity> broken = newEntity(up(level), "Broken");
    get(broken)->addComponent<ThrowingComponent>(str("player"));
    traced(level, "menu");
    traced(level, "dummy");

    frame(level);
    // The throwing component traces "throw" and fails; the failure becomes one message box and the
    // frame goes on to dummy and menu.
    EXPECT_EQ(trace(), (Lines{"cursor", "throw", "dummy", "menu"}));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].find("a broken update"), std::string::npos) << boxes()[0];

    // A manager that died stays in the schedule; its calls fail quietly.
    get(get(level)->getManager(str("dummy")))->murder();
    cremateDeadObjects();
    trace().clear();
    boxes().clear();
    frame(level);
    EXPECT_EQ(trace(), (Lines{"cursor", "throw", "menu"}));
    EXPECT_EQ(boxes().size(), 1u);
}

TEST_F(ScheduleTest, EveryUpdaterConsideredIsProfiledAndTimed) {
    Handle<Coordinator> level = newLevel();
    traced(level, "player");
    traced(level, "menu");
    ProfilerSystem* profiler = getSystemDeref<ProfilerSystem>();
    ASSERT_NE(profiler, nullptr);

    // The profiler ring holds the newest record first, so inserting each match at the front gives
    // oldest-first order; only UPDATER begin records are kept.
    auto scopes = [&] {  // oldest first (the ring holds the newest first)
        Lines names;
        for (const ProfilerSystem::EventRecord& r : profiler->getRecords())
            if (std::string(r.profileKey.view()) == "UPDATER" && r.type == ProfilerSystem::ET_BEGIN)
                names.insert(names.begin(), std::string(r.verboseDesc.view()));
        return names;
    };
    // A pointer into the level's updater set, kept across frames so its frameTime can be read and
    // written in place.
    const Updater* player = nullptr;
    for (const Updater& u : get(level)->getManagerUpdaters())
        if (std::string(u.updaterName.view()) == "playerManager")
            player = &u;
    ASSERT_NE(player, nullptr);

    frame(level);
    EXPECT_EQ(scopes(), (Lines{"playerManager", "menuManager"}));
    EXPECT_EQ(player->frameTime, 0);  // the deterministic source never moves

    // Stopped: the skipped updater keeps its scope and its last duration.
    player->frameTime = 12345;
    get(level)->setLoopState(Coordinator::LOOP_STOP);
    frame(level);
    // The stopped frame still opens a profiler scope for playerManager even though the manager
    // does not run, and its recorded frameTime stays as written.
    EXPECT_EQ(scopes(), (Lines{"playerManager", "menuManager", "playerManager", "menuManager"}));
    EXPECT_EQ(player->frameTime, 12345);
    EXPECT_EQ(trace(), (Lines{"player", "menu", "menu"}));
}

}  // namespace
