// What lives in the Beta room: the unseen walker walks its points and sets
// down footprints, the cold lamp's flicker plays out, the crate spawner
// fires through its trigger body and the tutorial prompt leaves in time.

#include "support/LevelScriptsSupport.h"

#include "core/level/TransformComponent.h"
#include "game/events/ObjectSpawner.h"
#include "game/events/ScriptedSequenceComponent.h"
#include "game/events/TutorialComponent.h"
#include "game/map/DummyObjectComponent.h"
#include "physics/bodies/PhysicsComponent.h"
#include "render/components/LightComponent.h"

using namespace frametest;

namespace {

class BetaWorldTest : public ScriptedLevelTest {
protected:
    void SetUp() override {
        ScriptedLevelTest::SetUp();
        level = load("Beta");
        ASSERT_TRUE(level.lookup());
    }
    template <class T>
    T* at(const char* path) {
        return checked_handle_cast<T>(get(level)->getDescendantByPath(str(path))).lookup().get();
    }

    Handle<Coordinator> level;
};

TEST_F(BetaWorldTest, TheRoomComesAlive) {
    DummyObjectComponent* walker = at<DummyObjectComponent>("beta/wanderer/dummy");
    ScriptedSequenceComponent* flicker = at<ScriptedSequenceComponent>("crateLampFlicker/scriptedSequence");
    LightComponent* lamp = at<LightComponent>("beta/crateLamp/graphics2");
    TutorialComponent* prompt = at<TutorialComponent>("tutorialPrompt/tutorial");
    ASSERT_TRUE(walker && flicker && lamp && prompt);
    EXPECT_EQ(walker->getNumDummyPoints(), 5u);
    EXPECT_EQ(walker->getCurrDummyPoint().y, 0.1f);  // saved points sit just above the floor
    EXPECT_TRUE(walker->getFollowPoints());
    EXPECT_TRUE(flicker->isRunning());
    const Vec4 dark = lamp->getDiffuseColor();  // the first step put it out

    // Four seconds of play, a tenth of a second a frame.
    for (int i = 0; i < 40; ++i)
        frame(level, 410);
    EXPECT_FALSE(flicker->isRunning());
    EXPECT_GT(lamp->getDiffuseColor().z, dark.z);  // and back on at the end
    EXPECT_GE(walker->getFootsteps().size(), 3u);
    EXPECT_FALSE(prompt->getParent().lookup()->isDying());
    for (int i = 0; i < 120; ++i)
        frame(level, 410);
    EXPECT_TRUE(prompt->getParent().lookup()->isDying());
    EXPECT_GT(walker->getCurrFollowIndex(), 0u);  // past its first point by now
}

TEST_F(BetaWorldTest, TheCrateSpawnerFiresThroughItsTriggerBody) {
    PhysicsComponent* body = at<PhysicsComponent>("beta/crateDrop/physics");
    ObjectSpawner* spawner = at<ObjectSpawner>("beta/crateDrop/trigger");
    ASSERT_TRUE(body && spawner);
    body->useObjectSpawner(Handle<PhysicsComponent>());
    EXPECT_FALSE(spawner->isActive());
    TransformComponent* crate = at<TransformComponent>("beta/droppedCrate/transform");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->getPosition(), Vec4(1.5f, 0.35f, 1.0f, 1.0f));
}

}  // namespace
