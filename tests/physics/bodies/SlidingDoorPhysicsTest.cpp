#include "support/SpecialBodiesTestSupport.h"

#include "core/level/ParentFollowerComponent.h"
#include "physics/bodies/PhysicsManager.h"
#include "physics/bodies/SlidingDoorPhysics.h"

#include <cmath>

using namespace bodytest;

namespace {

class SlidingDoorPhysicsTest : public SpecialBodiesTest {
protected:
    // A door of track width 2 opening along +x at speed 1, without gravity
    // unless `massive`.
    void SetUp() override {
        SpecialBodiesTest::SetUp();
        doorEntity = entityAt("Slider", Vec4(0, 1, 0, 1));
        Handle<BoundingVolume> v = volume(doorEntity, BV_BOX);
        get(v)->setHitBox(Vec4(2, 1, 0.1f, 0));
        door = body<SlidingDoorPhysics>(doorEntity);
        s().setInverseMass(0.0f);
        s().setOpenVelocity(Vec4(1, 0, 0, 0));
    }

    SlidingDoorPhysics& s() { return *get(door); }

    // Steps of 0.5 s; the offsets after each.
    std::vector<float> offsets(int steps, bool gravity = false) {
        std::vector<float> out;
        for (int i = 0; i < steps; ++i) {
            if (gravity)
                s().addForce(Vec4(0, -20, 0, 0));
            s().doFrame(Seconds(0.5));
            out.push_back(s().getCurrentOffset());
        }
        return out;
    }

    Handle<Entity> doorEntity;
    Handle<SlidingDoorPhysics> door;
};

TEST_F(SlidingDoorPhysicsTest, NewDoorIsClosedAndRight) {
    Handle<SlidingDoorPhysics> fresh = add<SlidingDoorPhysics>(make("Fresh"), "physics");
    EXPECT_EQ(get(fresh)->getDirection(), SlidingDoorPhysics::Right);
    EXPECT_FALSE(get(fresh)->getOpen());
    EXPECT_FALSE(get(fresh)->getLocked());
    EXPECT_EQ(get(fresh)->getCurrentOffset(), 0.0f);
    EXPECT_EQ(get(fresh)->getOpenVelocity(), Vec4());
}

TEST_F(SlidingDoorPhysicsTest, OpensAlongItsTrackAndStopsAtTheEnd) {
    s().openDoor(Handle<AbstractComponent>(), false);
    EXPECT_TRUE(s().getOpen());
    EXPECT_EQ(offsets(6), (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f, 2.0f, 2.0f}));
    EXPECT_EQ(s().getVelocity(), Vec4());
    EXPECT_FLOAT_EQ(position(doorEntity).x, 2.0f);

    // Closing after arrival sends it back to 0.
    s().closeDoor(Handle<AbstractComponent>(), false);
    EXPECT_EQ(offsets(5), (std::vector<float>{1.5f, 1.0f, 0.5f, 0.0f, 0.0f}));
    EXPECT_FLOAT_EQ(position(doorEntity).x, 0.0f);
}

TEST_F(SlidingDoorPhysicsTest, GravityTiltsTheMotionAndTheFirstStepAlreadyArrives) {
    s().setInverseMass(1.0f);
    s().openDoor(Handle<AbstractComponent>(), false);
    EXPECT_EQ(offsets(1, true), (std::vector<float>{2.0f}));
    // Along (1, -10) normalised, times 2: x by 0.199, y down to the ground.
    EXPECT_NEAR(position(doorEntity).x, 2.0f / std::sqrt(101.0f), 1e-5);
    EXPECT_EQ(position(doorEntity).y, 0.0f);
}

TEST_F(SlidingDoorPhysicsTest, AClosedDoorAtRestStaysPut) {
    s().setInverseMass(1.0f);
    offsets(3, true);
    EXPECT_EQ(s().getCurrentOffset(), 0.0f);
    EXPECT_EQ(s().getVelocity(), Vec4());
    EXPECT_EQ(position(doorEntity), Vec4(0, 1, 0, 1));
}

TEST_F(SlidingDoorPhysicsTest, DirectionScalesThePush) {
    struct Case {
        int32_t direction;
        float vx;
    };
    for (const Case& c : {Case{0, 0.0f}, Case{1, 1.0f}, Case{-1, -1.0f}, Case{5, 5.0f}}) {
        s().setVelocity(Vec4());
        s().setDirection(c.direction);
        EXPECT_EQ(s().getDirection(), c.direction);
        s().openDoor(Handle<AbstractComponent>(), false);
        EXPECT_EQ(s().getVelocity().x, c.vx) << c.direction;
        s().openDoor(Handle<AbstractComponent>(), true);  // from below: taken back
        EXPECT_EQ(s().getVelocity().x, 0.0f) << c.direction;
    }
}

TEST_F(SlidingDoorPhysicsTest, OpeningTwiceDoublesTheSpeedAndClosingMidwayStopsIt) {
    s().openDoor(Handle<AbstractComponent>(), false);
    s().openDoor(Handle<AbstractComponent>(), false);
    EXPECT_EQ(offsets(1), (std::vector<float>{1.0f}));
    s().closeDoor(Handle<AbstractComponent>(), false);
    s().closeDoor(Handle<AbstractComponent>(), false);
    EXPECT_FALSE(s().getOpen());
    EXPECT_EQ(s().getVelocity(), Vec4());
    EXPECT_EQ(offsets(2), (std::vector<float>{1.0f, 1.0f}));
}

TEST_F(SlidingDoorPhysicsTest, LongFramesSlideItAsFarAsShortOnesAndStopItAtTheEnd) {
    // Through the level's physics step, which takes a long frame in many
    // sub-steps: a second of frames of 1/60 s, of 0.25 s or one frame of a
    // whole second carries the door half its track, and two more seconds
    // to its end, where it stops; closing brings it back the same way.
    PhysicsManager* physics =
        checked_handle_cast<PhysicsManager>(get(level)->getManager(str("physics"))).lookup().get();
    ASSERT_NE(physics, nullptr);
    const auto seconds = [&](int frames, double frameTime) {
        for (int i = 0; i < frames; ++i)
            physics->step(frameTime);
        return s().getCurrentOffset();
    };
    for (const auto& [frames, frameTime] : {std::pair{60, 1.0 / 60.0}, std::pair{4, 0.25}, std::pair{1, 1.0}}) {
        SCOPED_TRACE(frameTime);
        s().openDoor(Handle<AbstractComponent>(), false);
        EXPECT_NEAR(seconds(frames, frameTime), 1.0f, 1e-4f);
        EXPECT_NEAR(seconds(2 * frames, frameTime), 2.0f, 1e-6f);
        EXPECT_EQ(s().getVelocity(), Vec4());
        EXPECT_NEAR(position(doorEntity).x, 2.0f, 1e-5f);
        s().closeDoor(Handle<AbstractComponent>(), false);
        EXPECT_NEAR(seconds(frames, frameTime), 1.0f, 1e-4f);
        EXPECT_NEAR(seconds(2 * frames, frameTime), 0.0f, 1e-6f);
        EXPECT_NEAR(position(doorEntity).x, 0.0f, 1e-5f);
    }
}

TEST_F(SlidingDoorPhysicsTest, LockedDoorIgnoresOpenAndClose) {
    s().setLocked(true);
    s().interactWithPlayer(Handle<AbstractComponent>(), false);
    s().closeDoor(Handle<AbstractComponent>(), false);
    EXPECT_FALSE(s().getOpen());
    EXPECT_EQ(s().getVelocity(), Vec4());
}

TEST_F(SlidingDoorPhysicsTest, OpeningIsInTheDoorsFrameUnlessItFollowsAParent) {
    // Turned a quarter about y: its +x opening becomes -z in the world.
    get(get(doorEntity)->getComponentAs<TransformComponent>(str("transform")))
        ->setOrientation(Quaternion(std::sqrt(0.5f), 0, std::sqrt(0.5f), 0));
    s().openDoor(Handle<AbstractComponent>(), false);
    EXPECT_NEAR(s().getVelocity().x, 0.0f, 1e-6);
    EXPECT_NEAR(std::fabs(s().getVelocity().z), 1.0f, 1e-6);

    // A door that follows a parent keeps the velocity in its own frame and
    // moves its follower's offset along with it.
    s().setVelocity(Vec4());
    s().setOpen(false);
    Handle<ParentFollowerComponent> follower = add<ParentFollowerComponent>(doorEntity, "parentFollower");
    get(follower)->setPositionOffset(Vec4(0, 0, 1, 0));
    s().interactWithPlayer(Handle<AbstractComponent>(), false);
    EXPECT_EQ(s().getVelocity(), Vec4(1, 0, 0, 0));
    s().doFrame(Seconds(0.5));
    EXPECT_EQ(get(follower)->getPositionOffset(), Vec4(0.5f, 0, 1, 0));
}

TEST_F(SlidingDoorPhysicsTest, WithoutItsVolumeTheStepDoesNothing) {
    Handle<Entity> e = entityAt("Bare", Vec4(0, 0, 0, 1));
    Handle<SlidingDoorPhysics> bare = body<SlidingDoorPhysics>(e);
    get(bare)->setOpenVelocity(Vec4(1, 0, 0, 0));
    get(bare)->openDoor(Handle<AbstractComponent>(), false);
    get(bare)->doFrame(Seconds(0.5));
    EXPECT_EQ(position(e), Vec4(0, 0, 0, 1));
}

}  // namespace
