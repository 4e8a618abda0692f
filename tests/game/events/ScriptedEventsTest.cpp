// Scripted events, sequences, the tutorial's lifetime and the object
// spawner, driven by the test level "WorldEvents" and run frame by frame.

#include "support/LevelScriptsSupport.h"

#include "core/level/PersistentStateComponent.h"
#include "core/level/TransformComponent.h"
#include "game/events/AlphaEvent.h"
#include "game/events/InteractCounterComponent.h"
#include "game/events/ObjectSpawner.h"
#include "game/events/ScriptedEventComponent.h"
#include "game/events/ScriptedSequenceComponent.h"
#include "game/events/TutorialComponent.h"
#include "reflection/python/PythonModuleFunctions.h"

#include <string>

using namespace frametest;

namespace {

constexpr TimerTicks quarterSecond = 1024;  // of 4096 a second

class ScriptedEventsTest : public ScriptedLevelTest {
protected:
    void SetUp() override {
        ScriptedLevelTest::SetUp();
        level = load("WorldEvents");
        ASSERT_TRUE(level.lookup());
        callLog();
    }
    template <class T>
    T* at(const char* path) {
        return checked_handle_cast<T>(get(level)->getDescendantByPath(str(path))).lookup().get();
    }
    // What the level's script functions were called with since last asked.
    std::string callLog() {
        try {
            Variant v = callPythonModuleFunction(str("WorldEvents"), str("callLog"), {});
            return std::string(v.get<String>().value.view());
        } catch (...) {
            ADD_FAILURE() << std::string(describeCurrentException().view());
            return std::string();
        }
    }

    Handle<Coordinator> level;
};

TEST_F(ScriptedEventsTest, ASequenceFiresInOrderAtMostOnePerFrame) {
    ScriptedSequenceComponent* sequence = at<ScriptedSequenceComponent>("Sequencer/scriptedSequence");
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->getEventCount(), 3u);  // the 7 is left out
    frame(level, quarterSecond);
    EXPECT_EQ(callLog(), "");  // idle until begun

    sequence->beginSequence();
    EXPECT_EQ(callLog(), "A(Sequencer)");
    // Pauses 1.0, 2.0 and 0.5 s, frames of 0.25 s: more than the pause must
    // pass, and the next pause starts from 0.
    std::string fired;
    int stoppedAt = 0;
    for (int i = 1; i <= 20; ++i) {
        frame(level, quarterSecond);
        std::string log = callLog();
        if (!log.empty())
            fired += std::to_string(i) + ":" + log + " ";
        if (!sequence->isRunning() && !stoppedAt)
            stoppedAt = i;
    }
    // B's error stopped nothing.
    EXPECT_EQ(fired, "5:B(Sequencer) 14:C(Sequencer) ");
    EXPECT_EQ(stoppedAt, 17);
    EXPECT_EQ(sequence->getCurrentEvent(), 3u);

    // The lists stay: the sequence can be played again, and a stopped level
    // holds it.
    sequence->beginSequence();
    EXPECT_EQ(callLog(), "A(Sequencer)");
    get(level)->setLoopState(Coordinator::LOOP_STOP);
    for (int i = 0; i < 8; ++i)
        frame(level, quarterSecond);
    EXPECT_EQ(callLog(), "");
    EXPECT_TRUE(sequence->isRunning());
}

TEST_F(ScriptedEventsTest, AZeroPauseWaitsForTheNextFrameAndAMissingPauseEndsTheSequence) {
    ScriptedSequenceComponent* sequence = at<ScriptedSequenceComponent>("Short/scriptedSequence");
    ASSERT_NE(sequence, nullptr);
    sequence->beginSequence();
    EXPECT_EQ(callLog(), "X(Short)");
    frame(level, 0);  // no time passed: nothing is due
    EXPECT_EQ(callLog(), "");
    frame(level, 1);
    EXPECT_EQ(callLog(), "Y(Short)");
    // Y has no pause after it: the sequence ends instead of reading past
    // the list.
    frame(level, quarterSecond);
    EXPECT_FALSE(sequence->isRunning());
    EXPECT_EQ(callLog(), "");
}

TEST_F(ScriptedEventsTest, AnEventCallsItsFunctionWithItsEntityAndSwallowsItsError) {
    ScriptedEventComponent* event = at<ScriptedEventComponent>("Eventer/scriptedEvent");
    ASSERT_NE(event, nullptr);
    LogLines lines;
    event->triggerEvent();
    event->triggerEvent();
    EXPECT_EQ(callLog(), "E(Eventer)\nE(Eventer)");
    EXPECT_TRUE(lines.contains("E went wrong on purpose"));

    // Without a function nothing happens.
    event->setScriptedEvent(ReflectorPtr());
    event->triggerEvent();
    EXPECT_FALSE(event->getScriptedEvent());
    EXPECT_EQ(callLog(), "");
}

TEST_F(ScriptedEventsTest, TheTutorialMurdersItsEntityWhenItsLifetimeIsUsedUp) {
    TutorialComponent* tutorial = at<TutorialComponent>("Prompt/tutorial");
    ASSERT_NE(tutorial, nullptr);
    Object* prompt = tutorial->getParent().lookup().get();
    for (int i = 1; i <= 3; ++i) {
        frame(level, quarterSecond);
        EXPECT_FALSE(prompt->isDying()) << "frame " << i;
    }
    frame(level, quarterSecond);  // 1.0 s exactly
    EXPECT_TRUE(prompt->isDying());
    EXPECT_LE(tutorial->getLifetime(), 0.0);
}

TEST_F(ScriptedEventsTest, TheSpawnerSpawnsOnceAndStaysRetiredOnReload) {
    ObjectSpawner* spawner = at<ObjectSpawner>("worldEvents/SpawnTrigger/trigger");
    ASSERT_NE(spawner, nullptr);
    spawner->spawnObject(Handle<PhysicsComponent>());
    spawner->spawnObject(Handle<PhysicsComponent>());
    EXPECT_EQ(callLog(), "spawnCrate(worldEvents, '')");
    TransformComponent* crate = at<TransformComponent>("worldEvents/crate/transform");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->getPosition(), Vec4(3.0f, 0.5f, -2.0f, 1.0f));
    EXPECT_FALSE(spawner->isActive());
    EXPECT_TRUE(spawner->getParent().lookup()->isDying());
    cremateDeadObjects();

    // The level remembers: the map loaded again comes without its spawner.
    Handle<MapRootEntity> again = get(level)->loadMap(str("worldEvents"));
    ASSERT_TRUE(again.lookup());
    Object* trigger = get(again)->getChild(str("SpawnTrigger")).lookup().get();
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->isDying());
}

TEST_F(ScriptedEventsTest, ABrokenFactoryLeavesTheSpawnerArmedAndANonEntityRetiresIt) {
    ObjectSpawner* spawner = at<ObjectSpawner>("worldEvents/SpawnTrigger/trigger");
    ASSERT_NE(spawner, nullptr);
    spawner->setObjectType(str("spawnBroken"));
    std::string error;
    try {
        spawner->spawnObject(Handle<PhysicsComponent>());
    } catch (...) {
        error = std::string(describeCurrentException().view());
    }
    EXPECT_NE(error.find("no crate today"), std::string::npos) << error;
    EXPECT_TRUE(spawner->isActive());
    EXPECT_FALSE(spawner->getParent().lookup()->isDying());

    spawner->setObjectType(str("spawnNothing"));
    spawner->spawnObject(Handle<PhysicsComponent>());
    EXPECT_EQ(callLog(), "spawnNothing");
    EXPECT_FALSE(spawner->isActive());
    EXPECT_TRUE(spawner->getParent().lookup()->isDying());
}

}  // namespace
