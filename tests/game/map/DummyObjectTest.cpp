// The dummy walker: its points edited through its properties, footprints
// set down left and right in turn as it walks, and its feet settling with
// their last footsteps when it stops.

#include "support/FrameTestSupport.h"

#include "ai/steering/SteeringComponent.h"
#include "core/level/TransformComponent.h"
#include "game/map/DummyObjectComponent.h"
#include "physics/shapes/BoundingVolume.h"

#include <cmath>

using namespace frametest;

namespace {

class DummyObjectTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        level = newLevel();
        Handle<Entity> e = newEntity(up(level), "Walker");
        transform = get(get(e)->addComponent<TransformComponent>(str("transform")));
        transform->setPosition(Vec4(4, 2, 5, 1));
        get(get(e)->addComponent<SteeringComponent>(str("steering")));
        get(get(e)->addComponent<BoundingVolume>(str("boundingVolume")))->setHitBox(Vec4(0.6f, 2, 0.6f, 0));
        walker = get(get(e)->addComponent<DummyObjectComponent>(str("dummy")));
        ASSERT_TRUE(transform && walker);
    }

    Handle<Coordinator> level;
    TransformComponent* transform = nullptr;
    DummyObjectComponent* walker = nullptr;
};

TEST_F(DummyObjectTest, ThePointsAreEditedThroughTheProperties) {
    EXPECT_EQ(walker->getCurrDummyPoint(), Vec4(0, 0, 0, 0));
    walker->setCurrDummyPoint(Vec4(1, 7, 2, 1));  // no points: nothing
    EXPECT_EQ(walker->getNumDummyPoints(), 0u);

    walker->setNumDummyPoints(3);
    ASSERT_EQ(walker->getNumDummyPoints(), 3u);
    EXPECT_EQ(walker->getCurrDummyPoint(), Vec4(4, 0, 5, 1));  // where the walker stands
    walker->setCurrDummyPointIndex(2);
    walker->setCurrDummyPoint(Vec4(1, 7, 2, 1));
    EXPECT_EQ(walker->getCurrDummyPoint(), Vec4(1, 0.1f, 2, 1));
    walker->setCurrDummyPointIndex(3);  // past the end: ignored
    EXPECT_EQ(walker->getCurrDummyPointIndex(), 2u);
    walker->setNumDummyPoints(0);  // changes nothing
    EXPECT_EQ(walker->getNumDummyPoints(), 3u);
    walker->setNumDummyPoints(1);
    EXPECT_EQ(walker->getNumDummyPoints(), 1u);
    EXPECT_EQ(walker->getCurrDummyPointIndex(), 0u);
}

TEST_F(DummyObjectTest, AWalkSetsFootprintsInTurnAndTheFeetSettleWhenItStops) {
    walker->setNumDummyPoints(1);
    walker->setCurrDummyPoint(Vec4(100, 0, 5, 1));  // far: never reached here
    walker->setFootstepLength(1.0f);
    walker->setFootstepFadeTime(1.2);
    walker->onLoadComplete();
    walker->setFollowPoints(true);
    // Half a unit along +x each frame: a stride is done every second frame.
    for (int i = 1; i <= 6; ++i) {
        transform->setPosition(Vec4(4 + 0.5f * i, 2, 5, 1));
        frame(level, 1024);
    }
    const DummyObjectComponent::FootstepCont& prints = walker->getFootsteps();
    ASSERT_EQ(prints.size(), 2u);  // after 1.5 and 3.0 units: more than 1.0 each
    // Facing +z, the walker's own x is the world's: left is -x, right +x,
    // on the ground.
    EXPECT_EQ(prints[0].position, Vec4(5.5f - 0.3f, 0, 5, 1));
    EXPECT_EQ(prints[1].position, Vec4(7.0f + 0.3f, 0, 5, 1));
    EXPECT_DOUBLE_EQ(prints[0].time, 4 * 0.25);  // set down in frame 3, aged since

    walker->stopWalking();
    EXPECT_FALSE(walker->getFollowPoints());
    EXPECT_EQ(walker->getRightStationaryFoot().position, Vec4(7.3f, 0, 5, 1));
    EXPECT_EQ(walker->getLeftStationaryFoot().position, Vec4(6.7f, 0, 5, 1));
    // Each foot's clock runs up to the fade time, then it rests there.
    for (int i = 0; i < 8; ++i)
        frame(level, 1024);
    EXPECT_EQ(walker->getRightStationaryFoot().time, 1.2);
    EXPECT_EQ(walker->getLeftStationaryFoot().time, 1.2);
    EXPECT_EQ(walker->getFootsteps().size(), 2u);
}

TEST_F(DummyObjectTest, AWalkWithNothingToWalkToEnds) {
    walker->setFollowPoints(true);
    frame(level, 1024);
    EXPECT_FALSE(walker->getFollowPoints());
}

}  // namespace
