/*
 * Tests the event trigger volume. When the player's volume is among the trigger's colliders at
 * doFrame, it calls its bound event function once per listed name, with "entityId:name" as the
 * argument. It then dies and leaves a "murder" entry under its entity's name in the persistent
 * state. SetUp builds that state component, a map root with the trigger entity under it, a player
 * volume and an EventProbe whose "record" function is bound. Each test collides volumes with the
 * trigger and then runs doFrame.
 */
#include "support/SpecialBodiesTestSupport.h"

#include "core/level/MapRootEntity.h"
#include "core/level/PersistentStateComponent.h"
#include "physics/triggers/EventTriggerVolume.h"

using namespace bodytest;

namespace {

class EventTriggerVolumeTest : public SpecialBodiesTest {
protected:
    void SetUp() override {
        SpecialBodiesTest::SetUp();
        Handle<Entity> stateEntity = make("PersistentState");
        state = add<PersistentStateComponent>(stateEntity, "persist");
        map = make<MapRootEntity>("Map");
        // The trigger entity sits under the map root; murderRecorded looks for the death record
        // under this entity's name, "Trigger".
        triggerEntity = entityAt("Trigger", Vec4(0, 0, 0, 1), up(map));
        trigger = volume<EventTriggerVolume>(triggerEntity, BV_BOX);
        playerVolume = volume(entityAt("Player", Vec4(0, 0, 0, 1)), BV_PLAYER);
        probe = add<EventProbe>(make("Script"), "dummy");
        get(trigger)->setEventFunc(get(probe)->bind(str("record")));
    }

    EventTriggerVolume& t() { return *get(trigger); }
    // Appends to the held list through a const_cast, so names accumulate and no setter checks
    // them.
    void names(std::vector<const char*> list) {
        // The names reach the volume from scripts as a sequence; here they
        // are set directly.
        auto& held = const_cast<std::vector<String>&>(t().getEventEntityNameList());
        for (const char* n : list)
            held.push_back(str(n));
    }
    // Builds the probe's record for one call, e.g. "42:a" when the trigger entity's id is 42.
    std::string call(const char* name) { return std::to_string(triggerEntity.getId()) + ":" + name; }
    // True only when the state holds an entry for "Trigger" whose function name is "murder".
    bool murderRecorded() {
        auto entry = get(state)->getFunctionMap().find(str("Trigger"));
        return entry != get(state)->getFunctionMap().end() && entry->second.funcName == str("murder");
    }

    Handle<PersistentStateComponent> state;
    Handle<MapRootEntity> map;
    Handle<Entity> triggerEntity;
    Handle<EventTriggerVolume> trigger;
    Handle<BoundingVolume> playerVolume;
    Handle<EventProbe> probe;
};

TEST_F(EventTriggerVolumeTest, ThePlayerFiresItOncePerNameAndItRemovesItselfForGood) {
    names({"a", "b", "c"});
    t().doFrame();  // nobody inside
    EXPECT_TRUE(get(probe)->calls.empty());

    // The player's volume can stand among the colliders twice in a frame.
    collide(trigger, playerVolume);
    collide(trigger, playerVolume);
    t().doFrame();
    EXPECT_EQ(get(probe)->calls, (std::vector<std::string>{call("a"), call("b"), call("c")}));
    EXPECT_TRUE(get(triggerEntity)->isDying());
    EXPECT_TRUE(murderRecorded());
    EXPECT_TRUE(t().getColliders().empty());
}

// An empty name list fires nothing, but the player's touch still kills the trigger and records it.
TEST_F(EventTriggerVolumeTest, WithoutNamesItStillRemovesItself) {
    collide(trigger, playerVolume);
    t().doFrame();
    EXPECT_TRUE(get(probe)->calls.empty());
    EXPECT_TRUE(get(triggerEntity)->isDying());
    EXPECT_TRUE(murderRecorded());
}

TEST_F(EventTriggerVolumeTest, OtherVolumesAndAMissingFunctionFireNothing) {
    names({"a"});
    // A plain box volume is not the player: no call, and the trigger survives.
    Handle<BoundingVolume> box = volume(entityAt("Crate", Vec4(0, 0, 0, 1)), BV_BOX);
    collide(trigger, box);
    t().doFrame();
    EXPECT_TRUE(get(probe)->calls.empty());
    EXPECT_FALSE(get(triggerEntity)->isDying());

    // With no event function bound, even the player's touch neither kills the trigger nor records
    // a death.
    t().setEventFunc(ReflectorPtr());
    collide(trigger, playerVolume);
    t().doFrame();
    EXPECT_FALSE(get(triggerEntity)->isDying());
    EXPECT_FALSE(murderRecorded());
}

TEST_F(EventTriggerVolumeTest, AFailingEventFunctionStopsAtTheBoundary) {
    names({"a", "b"});
    get(probe)->failing = true;
    leveltest::LogCapture log;
    collide(trigger, playerVolume);
    t().doFrame();
    // Every name is still passed and the trigger still goes.
    EXPECT_EQ(get(probe)->calls, (std::vector<std::string>{call("a"), call("b")}));
    EXPECT_TRUE(log.contains("event script failed"));
    EXPECT_TRUE(get(triggerEntity)->isDying());
}

}  // namespace
