// Levels built by the game's own scripts ("GameConfig", "loader",
// "serialization", "LoadingScreen") and run frame by frame on the
// deterministic time source: the schedule, the loop states, the post office,
// the persistent state and a level change, end to end.

#include "support/LevelScriptsSupport.h"

#include "core/level/PersistentStateComponent.h"
#include "core/level/TransformComponent.h"
#include "core/message/BranchPostOffice.h"
#include "core/message/MessageType.h"
#include "core/message/PostOffice.h"
#include "core/system/GlobalConfigSystem.h"
#include "reflection/python/PythonModuleFunctions.h"
#include "reflection/runtime/SavedArguments.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <string>
#include <vector>

using namespace frametest;
typedef std::vector<std::string> Lines;

namespace {

MessageType showcaseMessage("ShowcaseMessage"_s);

class LevelScriptsTest : public ScriptedLevelTest {
protected:
    template <class T>
    T* at(Handle<Coordinator> level, const char* path) {
        return checked_handle_cast<T>(get(level)->getDescendantByPath(str(path))).lookup().get();
    }
    Variant callScript(const char* module, const char* function, std::initializer_list<Variant> args) {
        try {
            return callPythonModuleFunction(str(module), str(function), args);
        } catch (...) {
            ADD_FAILURE() << std::string(describeCurrentException().view());
            return Variant();
        }
    }
};

TEST_F(LevelScriptsTest, TheGamesFirstLevelComesFromItsOwnScripts) {
    // Systems are configured by "serialization" as they are created.
    GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>();
    ASSERT_NE(config, nullptr);
    // The developer console opens only in the developer configuration.
    const char* developer = std::getenv("KIVRA_DEV");
    EXPECT_EQ(config->getConsoleEnabled(), developer && std::string(developer) == "1");

    // The game opens with the logo, which leads to "Beta".
    EXPECT_EQ(readInitialLevelName().view(), "Logo");
    Handle<Coordinator> level = load("Beta");
    ASSERT_TRUE(level.lookup());
    EXPECT_EQ(get(level)->getName().view(), "Level");
    EXPECT_EQ(get(level)->getLevelName().view(), "Beta");
    EXPECT_NE(at<BranchPostOffice>(level, "BranchPostOffice/postOffice"), nullptr);
    EXPECT_NE(at<PersistentStateComponent>(level, "PersistentState/persist"), nullptr);
    MapRootEntity* map = at<MapRootEntity>(level, "beta");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getMapName().view(), "beta");
    EXPECT_EQ(get(level)->findMap(Vec4(49, 0, -49, 1)), map->getTypedHandle());

    // Saving writes the map beside the working folder (the editor's saved
    // maps), never into the scripts.
    Variant written =
        callPythonModuleFunction(str("serialization"), str("saveMap"), {Variant(up(map->getTypedHandle()))});
    EXPECT_EQ(std::string(written.get<String>().value.view()), "savedmaps/beta.py");
    EXPECT_TRUE(std::filesystem::exists("savedmaps/beta.py"));
    std::filesystem::remove_all("savedmaps");
}

TEST_F(LevelScriptsTest, AShowcaseLevelRunsFrameByFrame) {
    Handle<Coordinator> level = makeCurrent("Showcase");
    ASSERT_TRUE(level.lookup());

    // The schedule: by priority, equal keys in creation order.
    GameLoop()->doFrame();
    EXPECT_EQ(trace(), (Lines{"cursor", "player", "Lamp", "menu"}));
    EXPECT_EQ(get(level)->getTimer(str("master"))->getValue(), 68);

    // The lamp stands where its map script put it.
    TransformComponent* lamp = at<TransformComponent>(level, "room/Lamp/transform");
    ASSERT_NE(lamp, nullptr);
    Matrix4 place = lamp->getTransformationMatrix();
    Vec4 origin = place * Vec4(0, 0, 0, 1);
    EXPECT_FLOAT_EQ(origin.x, 1.0f);
    EXPECT_FLOAT_EQ(origin.y, 2.0f);
    EXPECT_FLOAT_EQ(origin.z, 3.0f);

    // Loop states: stopped, only the updaters that run while stopped; a step
    // runs one whole frame; all stopped, nothing and no time.
    get(level)->setLoopState(Coordinator::LOOP_STOP);
    trace().clear();
    GameLoop()->doFrame();
    EXPECT_EQ(trace(), (Lines{"cursor", "menu"}));
    get(level)->setLoopState(Coordinator::LOOP_STEP);
    trace().clear();
    GameLoop()->doFrame();
    GameLoop()->doFrame();
    EXPECT_EQ(trace(), (Lines{"cursor", "player", "Lamp", "menu", "cursor", "menu"}));
    get(level)->setLoopState(Coordinator::LOOP_ALL_STOP);
    trace().clear();
    GameLoop()->doFrame();
    EXPECT_TRUE(trace().empty());
    EXPECT_EQ(get(level)->getTimer(str("master"))->getValue(), 4 * 68);
    get(level)->setLoopState(Coordinator::LOOP_RUN);

    // A message sent through the global post office reaches the script
    // handler subscribed at the level's branch office.
    callScript("Showcase", "subscribe", {Variant(up(level)), Variant(ReflectorPtr(&showcaseMessage))});
    trace().clear();
    EXPECT_TRUE(showcaseMessage.call(Variant(str("hello"))).code.succeeded());
    EXPECT_EQ(trace(), (Lines{"note heard hello"}));
}

TEST_F(LevelScriptsTest, AFiredTriggerStaysGoneWhenItsMapIsLoadedAgain) {
    Handle<Coordinator> level = makeCurrent("Showcase");
    ASSERT_TRUE(level.lookup());
    TraceComponent* door = at<TraceComponent>(level, "room/Door3/trigger");
    ASSERT_NE(door, nullptr);
    door->addToPersistentStateNoArgs(str("murder"));
    door->murder();

    // The map again, from its script; the recorded murder is replayed on it.
    get(get(level)->getDescendantByPath(str("room")))->murder();
    cremateDeadObjects();
    LogLines log;
    Handle<MapRootEntity> room = get(level)->loadMap(str("room"));
    ASSERT_TRUE(room.lookup());
    EXPECT_EQ(log.count("ObjectName: Door3/trigger, FunctionName: murder", Logger_::I_DEBUG), 1u);
    EXPECT_EQ(log.count("Showcase.room/Coordinator::loadMap completed in"), 1u);
    TraceComponent* again = at<TraceComponent>(level, "room/Door3/trigger");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isDying());
    GameLoop()->doFrame();
    EXPECT_EQ(at<TraceComponent>(level, "room/Door3/trigger"), nullptr);
    EXPECT_NE(at<TraceComponent>(level, "room/Lamp/player"), nullptr);
}

TEST_F(LevelScriptsTest, ScriptErrorsReachTheRightPlace) {
    // A level script's error: reported with its traceback, no level.
    EXPECT_FALSE(load("BrokenLevel").isValid());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].find("Traceback (most recent call last):"), std::string::npos) << boxes()[0];
    EXPECT_NE(boxes()[0].find("RuntimeError: the level script is broken"), std::string::npos) << boxes()[0];

    // A map script's error reaches the script that asked for the map...
    Handle<Coordinator> level = load("Showcase");
    ASSERT_TRUE(level.lookup());
    Variant answer = callScript("Showcase", "loadMapCatching", {Variant(up(level)), Variant(str("brokenMap"))});
    EXPECT_EQ((answer.get<String>().value).view(), "KeyError: 'no such prop'");
    cremateDeadObjects();  // the loader threw its half-built map away
    EXPECT_FALSE(get(level)->getDescendantByPath(str("brokenMap")).isValid());

    // ...and engine code that loads a map catches it at its own call site.
    boxes().clear();
    ErrorReturn<Variant> guarded = runGuarded([&] { get(level)->loadMap(str("brokenMap")); });
    EXPECT_EQ(guarded.code.getCode(), ErrorCode::CALL_FAILURE);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].find("KeyError"), std::string::npos);
}

TEST_F(LevelScriptsTest, ALevelChangeGoesThroughTheLoadingScreen) {
    Handle<Coordinator> level = makeCurrent("Showcase");
    GameLoop()->doFrame();
    trace().clear();
    GameLoop()->queueLoadLevel(str("LevelB"));
    GameLoop()->doFrame();
    // The loading screen's two frames run nothing traced; the new level is
    // built and runs its first frame; the old one's components leave when
    // the frame ends (nothing is freed under a running frame).
    ASSERT_EQ(trace().size(), 7u);
    EXPECT_EQ(trace()[0], "note built B");
    EXPECT_EQ(trace()[1], "B");
    Lines murders(trace().begin() + 2, trace().end());
    std::sort(murders.begin(), murders.end());
    EXPECT_EQ(murders, (Lines{"murder Door3", "murder Lamp", "murder cursor", "murder menu", "murder player"}));
    EXPECT_FALSE(level.lookup());
    EXPECT_EQ((get(GameLoop()->getCurrentlyActiveCoordinator())->getLevelName()).view(), "LevelB");
}

}  // namespace
