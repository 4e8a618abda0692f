#include "support/SpecialBodiesTestSupport.h"

#include "physics/bodies/DoorPhysics.h"

#include <cmath>
#include <numbers>

using namespace bodytest;

namespace {

constexpr float step = 1.0f / 60.0f;
constexpr float quarter = std::numbers::pi_v<float> / 2.0f;

class DoorPhysicsTest : public SpecialBodiesTest {
protected:
    void SetUp() override {
        SpecialBodiesTest::SetUp();
        doorEntity = entityAt("Door", Vec4(0, 0, 0, 1));
        add<SoundRecorder>(doorEntity, "sound");
        door = body<DoorPhysics>(doorEntity);
    }

    // The player's component on an entity at `position`.
    Handle<AbstractComponent> playerAt(Vec4 position) {
        Handle<Entity> p = entityAt("Player", position);
        return unchecked_handle_cast<AbstractComponent>(add<PlainComponent>(p, "player"));
    }

    DoorPhysics& d() { return *get(door); }

    // Steps until the angle stops changing (at most `limit` steps); returns
    // the number of steps that changed it. Fails if the angle ever leaves
    // the range (lo, hi).
    int settle(float lo, float hi, int limit = 1000) {
        int moved = 0;
        for (int i = 0; i < limit; ++i) {
            const float before = d().getPrevAngle();
            d().doFrame(Seconds(step));
            const float after = d().getPrevAngle();
            EXPECT_GT(after, lo);
            EXPECT_LT(after, hi);
            if (after == before)
                return moved;
            ++moved;
        }
        return moved;
    }

    Handle<Entity> doorEntity;
    Handle<DoorPhysics> door;
};

TEST_F(DoorPhysicsTest, NewDoorIsClosedWithTheDefaultSwing) {
    EXPECT_FALSE(d().getOpen());
    EXPECT_FALSE(d().getLocked());
    EXPECT_EQ(d().getPrevAngle(), 0.0f);
    EXPECT_EQ(d().getClosedAngle(), 0.0f);
    EXPECT_EQ(d().getClosingVelocity(), 1.5315264f);
    EXPECT_EQ(d().getPivotPosition(), Vec4(0.5f, 0, 0, 0));
    EXPECT_EQ(d().getAngularVelocity(), Vec4());
}

TEST_F(DoorPhysicsTest, SwingsOpenToItsStopBelowARightAngleAndClosesWithoutPassingZero) {
    // The door's x axis is +x; a player at -z stands on the side where
    // x cross (player - door) points up, so the swing angle grows.
    Handle<AbstractComponent> player = playerAt(Vec4(0.3f, 0, -2, 1));
    d().openDoor(player);
    EXPECT_TRUE(d().getOpen());
    EXPECT_FLOAT_EQ(d().getAngularVelocity().y, -1.5315264f);
    ASSERT_EQ(SoundRecorder::played(), (std::vector<std::string>{"Door:DoorOpen"}));

    d().doFrame(Seconds(step));
    EXPECT_NEAR(d().getPrevAngle(), 1.5315264f / 60.0f, 1e-6);  // about 0.0255 per step

    const int moved = settle(0.0f, quarter);
    EXPECT_EQ(moved, 60);  // 61 steps of 0.0255 reach 1.557; the 62nd would pass pi/2
    EXPECT_GT(d().getPrevAngle(), quarter - 1.5315264f / 60.0f);
    EXPECT_EQ(d().getAngularVelocity(), Vec4());
    // The transform turned with the swing: the door's x axis now points
    // about along -z... turned by the angle about -y.
    Quaternion q = get(get(doorEntity)->getComponentAs<TransformComponent>(str("transform")))->getOrientation();
    Vec4 x = q.generateRotation() * Vec4(1, 0, 0, 0);
    EXPECT_NEAR(x.x, std::cos(d().getPrevAngle()), 2e-3);
    EXPECT_NEAR(std::fabs(x.z), std::sin(d().getPrevAngle()), 2e-3);

    d().closeDoor(player);
    EXPECT_FALSE(d().getOpen());
    EXPECT_FLOAT_EQ(d().getAngularVelocity().y, 1.5315264f);
    EXPECT_EQ(SoundRecorder::played().size(), 2u);
    settle(0.0f, quarter);
    // Stopped at its last angle before zero, never at or past it.
    EXPECT_GT(d().getPrevAngle(), 0.0f);
    EXPECT_LT(d().getPrevAngle(), 1.5315264f / 60.0f);
    for (int i = 0; i < 10; ++i)
        d().doFrame(Seconds(step));
    EXPECT_GT(d().getPrevAngle(), 0.0f);
}

TEST_F(DoorPhysicsTest, APlayerOnTheOtherSideSwingsItTheOtherWay) {
    d().openDoor(playerAt(Vec4(0, 0, 2, 1)));
    EXPECT_FLOAT_EQ(d().getAngularVelocity().y, 1.5315264f);
    settle(-quarter, 0.0f);
    EXPECT_LT(d().getPrevAngle(), -quarter + 1.5315264f / 60.0f);
    d().closeDoor(Handle<AbstractComponent>());
    EXPECT_FLOAT_EQ(d().getAngularVelocity().y, -1.5315264f);
    settle(-quarter, 0.0f);
    EXPECT_LT(d().getPrevAngle(), 0.0f);
}

TEST_F(DoorPhysicsTest, ALockedDoorPlaysDoorLockedEveryTimeAndNeverOpens) {
    d().setLocked(true);
    Handle<AbstractComponent> player = playerAt(Vec4(0, 0, -2, 1));
    d().openDoor(player);
    d().interact(player);
    d().closeDoor(player);
    EXPECT_FALSE(d().getOpen());
    EXPECT_EQ(SoundRecorder::played(), (std::vector<std::string>{"Door:DoorLocked", "Door:DoorLocked"}));
    d().doFrame(Seconds(step));
    EXPECT_EQ(d().getPrevAngle(), 0.0f);
}

TEST_F(DoorPhysicsTest, ClosingStopsAtTheLastAngleBeforeClosedWithoutSnapping) {
    d().setOpen(true);
    d().setPrevAngle(0.01f);
    d().closeDoor(Handle<AbstractComponent>());
    d().doFrame(Seconds(0.025 / 1.5315264));  // would reach -0.015
    EXPECT_EQ(d().getPrevAngle(), 0.01f);
}

TEST_F(DoorPhysicsTest, OpenAndCloseOnlyActWhenTheStateChangesAndInteractAlternates) {
    Handle<AbstractComponent> player = playerAt(Vec4(0, 0, -2, 1));
    d().closeDoor(player);  // closed already: nothing, not even a sound
    EXPECT_TRUE(SoundRecorder::played().empty());
    d().interact(player);
    EXPECT_TRUE(d().getOpen());
    d().openDoor(player);  // open already
    EXPECT_EQ(SoundRecorder::played().size(), 1u);
    d().interact(player);
    EXPECT_FALSE(d().getOpen());
    d().interact(player);
    EXPECT_TRUE(d().getOpen());
    EXPECT_EQ(SoundRecorder::played().size(), 3u);
}

TEST_F(DoorPhysicsTest, WithoutAPlayerOrASoundComponentNothingBreaks) {
    d().openDoor(Handle<AbstractComponent>());
    EXPECT_FALSE(d().getOpen());
    EXPECT_TRUE(SoundRecorder::played().empty());
    // A handle of something that is no component.
    d().openDoor(unchecked_handle_cast<AbstractComponent>(doorEntity));
    EXPECT_FALSE(d().getOpen());

    Handle<Entity> silent = entityAt("Silent", Vec4(5, 0, 0, 1));
    Handle<DoorPhysics> quiet = body<DoorPhysics>(silent);
    get(quiet)->openDoor(playerAt(Vec4(5, 0, -2, 1)));
    EXPECT_TRUE(get(quiet)->getOpen());
    EXPECT_TRUE(SoundRecorder::played().empty());
}

TEST_F(DoorPhysicsTest, ADoorMarkedOpenAtItsClosedAngleStaysClosedWhenClosed) {
    d().setOpen(true);  // no motion starts
    d().doFrame(Seconds(step));
    EXPECT_EQ(d().getPrevAngle(), 0.0f);
    d().interact(Handle<AbstractComponent>());  // closes
    EXPECT_FALSE(d().getOpen());
    for (int i = 0; i < 30; ++i)
        d().doFrame(Seconds(step));
    EXPECT_EQ(d().getPrevAngle(), 0.0f);
}

TEST_F(DoorPhysicsTest, LoadingTurnsTheDoorToItsSavedAngle) {
    Handle<Entity> e = entityAt("Saved", Vec4(0, 0, 0, 1));
    Handle<DoorPhysics> saved = add<DoorPhysics>(e, "physics");
    get(saved)->setClosedAngle(0.3f);
    get(saved)->setPrevAngle(0.2f);
    get(saved)->setPivot(Vec4(0, -2, 0, 0));  // normalised for the rotation
    get(saved)->onLoadComplete();
    Quaternion q = get(get(e)->getComponentAs<TransformComponent>(str("transform")))->getOrientation();
    EXPECT_NEAR(q.r, std::cos(0.25f), 1e-6);
    EXPECT_NEAR(q.j, -std::sin(0.25f), 1e-6);
    EXPECT_NEAR(q.i, 0.0f, 1e-6);
    EXPECT_NEAR(q.k, 0.0f, 1e-6);
}

}  // namespace
