// The persistent-state recorder: what it records under which path, and how
// it replays the records on a freshly loaded map.

#include "support/FrameTestSupport.h"

#include "core/level/PersistentStateComponent.h"
#include "reflection/runtime/SavedArguments.h"
#include "reflection/runtime/Variant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace frametest;
typedef std::vector<std::string> Lines;

namespace {

// Fixture: a fresh level with a PersistentStateComponent under "persist" on an entity named
// "PersistentState", the recorder every test writes to and replays from.
class PersistentStateTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        level = newLevel();
        Handle<Entity> holder = newEntity(up(level), "PersistentState");
        recorderHandle = get(holder)->addComponent<PersistentStateComponent>(str("persist"));
        ASSERT_TRUE(recorderHandle.lookup());
    }

    PersistentStateComponent& recorder() { return *get(recorderHandle); }

    // Maps hang directly under the level; a record's path is taken relative to the map holding the
    // object.
    Handle<MapRootEntity> newMap(const char* name) { return newEntity<MapRootEntity>(up(level), name); }

    // An entity `name` under `parent` with a TraceComponent under "trigger".
    Handle<TraceComponent> trigger(Handle<Object> parent, const char* name) {
        Handle<Entity> e = newEntity(parent, name);
        return get(e)->addComponent<TraceComponent>(str("trigger"));
    }

    // Each record as "path funcName", in the map's iteration order, which the expected lists below
    // give sorted by path.
    Lines recordedPaths() {
        Lines paths;
        for (const auto& [path, record] : recorder().getFunctionMap())
            paths.push_back(std::string(path.view()) + " " + std::string(record.funcName.view()));
        return paths;
    }

    Handle<Coordinator> level;
    Handle<PersistentStateComponent> recorderHandle;
};

TEST_F(PersistentStateTest, CallsAreRecordedUnderTheirPathBelowTheMap) {
    Handle<MapRootEntity> map = newMap("MapA");
    Handle<TraceComponent> door = trigger(up(map), "Door3");
    Handle<Entity> room = newEntity(up(map), "Room");
    Handle<TraceComponent> lamp = trigger(up(room), "Lamp");
    Handle<TraceComponent> loose = trigger(up(level), "Loose");  // in no map

    SavedArguments none(0);
    recorder().addFunction(up(door), str("murder"), none);
    recorder().addFunction(up(lamp), str("note"), none);
    recorder().addFunction(up(loose), str("note"), none);
    recorder().addFunction(Handle<Object>(), str("note"), none);  // resolves to nothing: not recorded
    recorder().addFunction(up(door), str("note"), none);          // the path keeps its first record

    // Door3 sits straight under MapA, so its path starts below the map; Lamp's passes through
    // Room; Loose is in no map, so its path starts at the level itself, named Level here. The null
    // handle and the door's second call left no entry.
    EXPECT_EQ(recordedPaths(), (Lines{"Door3/trigger murder", "Level/Loose/trigger note", "Room/Lamp/trigger note"}));

    // Objects record their own calls through their level's recorder.
    get(lamp)->addToPersistentStateTwoArgs(str("setLabel"), Variant(1), Variant(2));  // path taken already
    // A path with no record yet, so this one-argument call is stored together with its argument.
    Handle<TraceComponent> other = trigger(up(room), "Other");
    get(other)->addToPersistentStateOneArg(str("setLabel"), Variant(str("lit")));
    const auto& records = recorder().getFunctionMap();
    auto it = records.find(str("Room/Other/trigger"));
    ASSERT_NE(it, records.end());
    EXPECT_EQ(it->second.funcName.view(), "setLabel");
    ASSERT_EQ(it->second.args.getArgCount(), 1u);
    EXPECT_EQ((it->second.args[0].get<String>().value).view(), "lit");
}

// Five saved arguments are refused with one error log and leave the map empty; four are accepted,
// so a record carries at most four.
TEST_F(PersistentStateTest, ARecordThatCannotBeReplayedIsRefused) {
    LogLines log;
    recorder().addFunction(up(recorderHandle), str("note"), SavedArguments(5));
    EXPECT_TRUE(recorder().getFunctionMap().empty());
    EXPECT_EQ(log.count("is not recorded", Logger_::I_ERROR), 1u);
    recorder().addFunction(up(recorderHandle), str("note"), SavedArguments(4));
    EXPECT_EQ(recorder().getFunctionMap().size(), 1u);
}

// Records for paths found on two maps, a duplicate, a path on neither and a member that does not
// exist; replay must run each record that resolves, in path order, and log every one.
TEST_F(PersistentStateTest, ReplayRunsEveryRecordInPathOrderOnEveryMap) {
    Handle<MapRootEntity> a = newMap("MapA");
    trigger(up(a), "Door2");
    Handle<TraceComponent> door3 = trigger(up(a), "Door3");
    Handle<MapRootEntity> b = newMap("MapB");
    trigger(up(b), "Door3");

    Variant three(str("three"));
    recorder().addFunctionOneArg(str("Door3/trigger"), str("note"), three);
    three = str("changed");  // the record holds its own copy
    recorder().addFunctionOneArg(str("Door2/trigger"), str("note"), Variant(str("two")));
    recorder().addFunctionNoArgs(str("Door3/trigger"), str("murder"));  // dropped: the first record stays
    recorder().addFunctionNoArgs(str("Nowhere/thing"), str("note"));
    recorder().addFunctionNoArgs(str("Door2"), str("noSuchMember"));

    LogLines log;
    // On MapA, Door2's note runs before Door3's though Door3 was recorded first, and every record
    // is logged at debug level, including the two that find nothing to call.
    recorder().persistState(a);
    EXPECT_EQ(trace(), (Lines{"note two", "note three"}));
    Lines logged;
    for (const LogCapture::Line& line : log.lines)
        if (line.level == Logger_::I_DEBUG && line.message.rfind("ObjectName: ", 0) == 0)
            logged.push_back(line.message);
    EXPECT_EQ(
        logged,
        (Lines{"ObjectName: Door2, FunctionName: noSuchMember", "ObjectName: Door2/trigger, FunctionName: note",
               "ObjectName: Door3/trigger, FunctionName: note", "ObjectName: Nowhere/thing, FunctionName: note"}));
    // The murder for Door3/trigger was dropped as a duplicate, so the door lives.
    EXPECT_FALSE(get(door3)->isDying());

    trace().clear();
    recorder().persistState(b);  // another map with an object at the same path
    EXPECT_EQ(trace(), (Lines{"note three"}));

    trace().clear();
    // A null handle and a handle to something that is not a map both replay nothing.
    recorder().persistState(Handle<MapRootEntity>());
    recorder().persistState(unchecked_handle_cast<MapRootEntity>(up(door3)));  // not a map
    EXPECT_TRUE(trace().empty());
    EXPECT_EQ(recorder().getFunctionMap().size(), 4u);  // replay keeps the records
}

// A fired trigger records its own murder; the map is then destroyed and rebuilt under the same
// name, and replay on the new map kills the new trigger at that path and nothing else.
TEST_F(PersistentStateTest, AFiredTriggerStaysGoneWhenItsMapIsBuiltAgain) {
    Handle<MapRootEntity> first = newMap("MapA");
    Handle<TraceComponent> fired = trigger(up(first), "Door3");
    // What a trigger does when it fires: remember, then remove itself.
    get(fired)->addToPersistentStateNoArgs(str("murder"));
    get(fired)->murder();
    get(first)->murder();
    cremateDeadObjects();

    Handle<MapRootEntity> again = newMap("MapA");
    Handle<TraceComponent> fresh = trigger(up(again), "Door3");
    Handle<TraceComponent> untouched = trigger(up(again), "Door4");
    recorder().persistState(again);
    EXPECT_TRUE(get(fresh)->isDying());
    cremateDeadObjects();
    EXPECT_FALSE(fresh.lookup());
    EXPECT_TRUE(untouched.lookup());

    // A level without a recorder records nothing.
    Handle<Coordinator> bare = newLevel("Bare");
    // This level has no recorder, so the call below is stored nowhere and the fixture's recorder
    // still holds its single record.
    Handle<TraceComponent> elsewhere = trigger(up(bare), "Door3");
    get(elsewhere)->addToPersistentStateNoArgs(str("note"));
    EXPECT_EQ(recorder().getFunctionMap().size(), 1u);
}

}  // namespace
