#include "support/SpecialBodiesTestSupport.h"

#include "support/LogCapture.h"
#include "support/NearMatchers.h"

#include "core/debug/IDebugDrawCollector.h"
#include "physics/bodies/DoorPhysics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

using namespace bodytest;

namespace {

constexpr float step = 1.0f / 60.0f;
constexpr float quarter = std::numbers::pi_v<float> / 2.0f;
// The hinged door's swing speed (rad/s), and how far it turns in a step.
constexpr float swingSpeed = 1.5315264f;
constexpr float perStep = swingSpeed * step;
// Just past the open stop, for ranges that hold the stop itself.
const float beyondStop = std::nextafter(quarter, 2.0f);

// The direction of each debug line a door draws, by its colour.
class DebugLines : public Object, public IDebugDrawCollector {
public:
    void addVector2D(LineShape, Vec4, Vec4, Vec4, Handle<TransformComponent>, uint32_t) override {}
    void addVector3D(LineShape, Vec4, Vec4 vector, Vec4 color, Handle<TransformComponent>, uint32_t) override {
        lines.emplace_back(color, vector);
    }
    std::vector<std::pair<Vec4, Vec4>> lines;
};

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
    // A door of its own at the origin, not yet loaded.
    DoorPhysics& freshDoor(const std::string& name) {
        return *get(add<DoorPhysics>(entityAt(name.c_str(), Vec4(0, 0, 0, 1)), "physics"));
    }
    // The closed and the current direction the door's debug view draws.
    std::pair<Vec4, Vec4> debugDirections(DoorPhysics& door) {
        Handle<Object> h = createRegisteredObject<DebugLines>(DefaultAllocator(), defaultAllocationCategory);
        extraRoots.push_back(h);
        door.applyDebugDraw(unchecked_handle_cast<DebugCollectorComponent>(h));
        const auto& lines = static_cast<DebugLines*>(h.lookup().get())->lines;
        EXPECT_EQ(lines.size(), 2u);
        if (lines.size() != 2u)
            return {};
        EXPECT_EQ(lines[0].first, Vec4(1.0f, 1.0f, 0.0f, 1.0f));  // yellow
        return {lines[0].second, lines[1].second};
    }
    static TransformComponent* transformOf(DoorPhysics& door) {
        return get(
            get(checked_handle_cast<Entity>(door.getParent()))->getComponentAs<TransformComponent>(str("transform")));
    }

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
    EXPECT_EQ(d().getClosingVelocity(), swingSpeed);
    EXPECT_EQ(d().getPivotPosition(), Vec4(0.5f, 0, 0, 0));
    EXPECT_EQ(d().getAngularVelocity(), Vec4());
}

TEST_F(DoorPhysicsTest, SwingsOpenToItsStopAtARightAngleAndClosesWithoutPassingZero) {
    // The door's x axis is +x; a player at -z stands on the side where
    // x cross (player - door) points up, so the swing angle grows.
    Handle<AbstractComponent> player = playerAt(Vec4(0.3f, 0, -2, 1));
    d().openDoor(player);
    EXPECT_TRUE(d().getOpen());
    EXPECT_FLOAT_EQ(d().getAngularVelocity().y, -swingSpeed);
    ASSERT_EQ(SoundRecorder::played(), (std::vector<std::string>{"Door:DoorOpen"}));

    d().doFrame(Seconds(step));
    EXPECT_NEAR(d().getPrevAngle(), swingSpeed / 60.0f, 1e-6);  // about 0.0255 per step

    const int moved = settle(0.0f, beyondStop);
    EXPECT_EQ(moved, 61);  // 61 steps of 0.0255 reach 1.557; the 62nd stops at pi/2
    EXPECT_EQ(d().getPrevAngle(), quarter);
    EXPECT_EQ(d().getAngularVelocity(), Vec4());
    // The transform turned with the swing: the door's x axis now points
    // about along -z... turned by the angle about -y.
    Quaternion q = get(get(doorEntity)->getComponentAs<TransformComponent>(str("transform")))->getOrientation();
    Vec4 x = q.generateRotation() * Vec4(1, 0, 0, 0);
    EXPECT_NEAR(x.x, std::cos(d().getPrevAngle()), 2e-3);
    EXPECT_NEAR(std::fabs(x.z), std::sin(d().getPrevAngle()), 2e-3);

    d().closeDoor(player);
    EXPECT_FALSE(d().getOpen());
    EXPECT_FLOAT_EQ(d().getAngularVelocity().y, swingSpeed);
    EXPECT_EQ(SoundRecorder::played().size(), 2u);
    settle(0.0f, quarter);
    // Stopped at its last angle before zero, never at or past it.
    EXPECT_GT(d().getPrevAngle(), 0.0f);
    EXPECT_LT(d().getPrevAngle(), swingSpeed / 60.0f);
    for (int i = 0; i < 10; ++i)
        d().doFrame(Seconds(step));
    EXPECT_GT(d().getPrevAngle(), 0.0f);
}

TEST_F(DoorPhysicsTest, APlayerOnTheOtherSideSwingsItTheOtherWay) {
    d().openDoor(playerAt(Vec4(0, 0, 2, 1)));
    EXPECT_FLOAT_EQ(d().getAngularVelocity().y, swingSpeed);
    settle(-beyondStop, 0.0f);
    EXPECT_EQ(d().getPrevAngle(), -quarter);
    d().closeDoor(Handle<AbstractComponent>());
    EXPECT_FLOAT_EQ(d().getAngularVelocity().y, -swingSpeed);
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
    d().doFrame(Seconds(0.025 / swingSpeed));  // would reach -0.015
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

TEST_F(DoorPhysicsTest, EveryHingeAxisSwingsOpenFromEitherSideAndClosesBackToItsFrame) {
    const struct {
        const char* name;
        Vec4 pivot;
        float closedAngle;
    } hinges[] = {
        {"-y", Vec4(0, -1, 0, 0), 0.0f},        {"+y", Vec4(0, 1, 0, 0), 0.0f},
        {"+y long", Vec4(0, 2.5f, 0, 0), 0.0f}, {"-y short, closed at 0.3", Vec4(0, -0.4f, 0, 0), 0.3f},
        {"+x", Vec4(1, 0, 0, 0), 0.0f},         {"-z long", Vec4(0, 0, -3, 0), 0.0f},
        {"slanted up", Vec4(1, 1, 0, 0), 0.0f}, {"slanted down, closed at -0.5", Vec4(0.3f, -0.8f, 0.5f, 0), -0.5f},
    };
    const struct {
        const char* name;
        Vec4 player;
    } sides[] = {{"player at -z", Vec4(0.3f, 0, -2, 1)}, {"player at +z", Vec4(0.3f, 0, 2, 1)}};
    int n = 0;
    for (const auto& hinge : hinges) {
        for (const auto& side : sides) {
            SCOPED_TRACE(std::string(hinge.name) + ", " + side.name);
            const std::string id = std::to_string(n++);
            Handle<Entity> e = entityAt(("Hinged" + id).c_str(), Vec4(0, 0, 0, 1));
            Handle<DoorPhysics> h = add<DoorPhysics>(e, "physics");
            DoorPhysics& hinged = *get(h);
            hinged.setPivot(hinge.pivot);
            hinged.setClosedAngle(hinge.closedAngle);
            hinged.onLoadComplete();
            TransformComponent* t = get(get(e)->getComponentAs<TransformComponent>(str("transform")));
            const Quaternion frame = t->getOrientation();

            Handle<Entity> p = entityAt(("Player" + id).c_str(), side.player);
            hinged.openDoor(unchecked_handle_cast<AbstractComponent>(add<PlainComponent>(p, "player")));
            ASSERT_TRUE(hinged.getOpen());
            // Opened, it turns about its own axis to its stop below a
            // quarter turn, by as much as its swing angle says.
            for (int i = 0; i < 120; ++i)
                hinged.doFrame(Seconds(step));
            const float open = hinged.getPrevAngle();
            EXPECT_GT(std::fabs(open), quarter - perStep);
            EXPECT_LE(std::fabs(open), quarter);
            EXPECT_EQ(hinged.getAngularVelocity(), Vec4());
            EXPECT_NEAR(turnBetween(t->getOrientation(), frame), std::fabs(open), 2e-3f);
            Vec4 axis = hinge.pivot;
            axis.normalize();
            const Quaternion expectedOpen = Quaternion::fromAxisAngle(axis, hinge.closedAngle + open);
            EXPECT_NEAR(turnBetween(t->getOrientation(), expectedOpen), 0.0f, 2e-3f);

            // Closed, it comes back to its frame from that side and stops at
            // its last angle before the closed one.
            hinged.closeDoor(Handle<AbstractComponent>());
            for (int i = 0; i < 120; ++i)
                hinged.doFrame(Seconds(step));
            const float shut = hinged.getPrevAngle();
            EXPECT_GT(shut * open, 0.0f) << shut;
            EXPECT_LT(std::fabs(shut), perStep + 1e-6f);
            EXPECT_LT(turnBetween(t->getOrientation(), frame), perStep + 2e-3f);
            const Quaternion stopped = t->getOrientation();
            for (int i = 0; i < 600; ++i)
                hinged.doFrame(Seconds(step));
            EXPECT_EQ(hinged.getPrevAngle(), shut);
            EXPECT_EQ(turnBetween(t->getOrientation(), stopped), 0.0f);
        }
    }
}

TEST_F(DoorPhysicsTest, ASwingSeenFromAboveTurnsAwayFromThePlayerWhicheverWayAVerticalHingePoints) {
    // From -z the door turns about -y, from +z about +y, as the default
    // hinge does: a hinge hung the other way round swings the same way.
    for (const Vec4 pivot : {Vec4(0, -1, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 3, 0, 0)}) {
        for (const float z : {-2.0f, 2.0f}) {
            SCOPED_TRACE(testing::Message() << "pivot y " << pivot.y << ", player at z " << z);
            d().setOpen(false);
            d().setPivot(pivot);
            d().openDoor(playerAt(Vec4(0.3f, 0, z, 1)));
            EXPECT_FLOAT_EQ(d().getAngularVelocity().y, z < 0 ? -swingSpeed : swingSpeed);
            EXPECT_EQ(d().getAngularVelocity().x, 0.0f);
            EXPECT_EQ(d().getAngularVelocity().z, 0.0f);
        }
    }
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

TEST_F(DoorPhysicsTest, ASavedSwingAngleBeyondTheSwingIsBroughtIntoItOnLoadWithAWarning) {
    const float twoPi = 2.0f * std::numbers::pi_v<float>;
    const struct {
        const char* name;
        float saved;
        float loaded;
    } cases[] = {
        {"100 rad, whole turns off -0.531", 100.0f, static_cast<float>(std::remainder(100.0, 2.0 * std::numbers::pi))},
        {"-100 rad", -100.0f, static_cast<float>(std::remainder(-100.0, 2.0 * std::numbers::pi))},
        {"a whole turn and 0.3", twoPi + 0.3f, 0.3f},
        {"2 rad, past the stop", 2.0f, quarter},
        {"-3 rad, past the other stop", -3.0f, -quarter},
        {"at the stop", quarter, quarter},
        {"half open", -0.4f, -0.4f},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "Saved" + std::to_string(n++);
        DoorPhysics& door = freshDoor(name);
        door.setClosedAngle(0.3f);
        LogCapture log;
        door.setPrevAngle(c.saved);
        door.onLoadComplete();
        EXPECT_NEAR(door.getPrevAngle(), c.loaded, 1e-5f);
        EXPECT_EQ(log.count(name + "/physics: the swing angle", Logger_::I_WARNING), c.saved == c.loaded ? 0u : 1u);
        TransformComponent* t = transformOf(door);
        EXPECT_LT(turnBetween(t->getOrientation(), Quaternion::fromAxisAngle(Vec4(0, -1, 0, 0), 0.3f + c.loaded)),
                  2e-3f);

        // Closed, it is shut in a second or so, not a minute.
        door.setOpen(true);
        door.closeDoor(Handle<AbstractComponent>());
        for (int i = 0; i < 120; ++i)
            door.doFrame(Seconds(step));
        EXPECT_LT(std::fabs(door.getPrevAngle()), perStep);
        EXPECT_LT(turnBetween(t->getOrientation(), Quaternion::fromAxisAngle(Vec4(0, -1, 0, 0), 0.3f)),
                  perStep + 2e-3f);
    }
}

TEST_F(DoorPhysicsTest, ASwingAngleSetAtRunTimeIsBroughtIntoTheSwingAsOnLoadAndTheDoorStandsThere) {
    // A door laid turned by a yaw, loaded, then given a swing angle.
    const float yaw = quarter;
    const Quaternion placed = Quaternion::fromAxisAngle(Vec4(0, 1, 0, 0), yaw);
    const Vec4 hinge(0, -1, 0, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        float set;
        float stands;         // the swing angle the door then has
        const char* warning;  // what the warning says, or none
    } cases[] = {
        {"100 rad, whole turns off -0.531", 100.0f, -0.5309649f, "the swing angle 100 is outside the door's swing"},
        {"-100 rad", -100.0f, 0.5309649f, "the swing angle -100 is outside the door's swing"},
        {"3 rad, past the stop", 3.0f, quarter, "the swing angle 3 is outside the door's swing"},
        // A float pi is a hair past the half turn, nearer the other stop.
        {"pi", std::numbers::pi_v<float>, -quarter, "is outside the door's swing"},
        {"half open", 0.5f, 0.5f, nullptr},
        {"NaN, refused", nan, 0.0f, "setPrevAngle(nan) refused"},
        {"infinity, refused", inf, 0.0f, "setPrevAngle(inf) refused"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "RunTime" + std::to_string(n++);
        DoorPhysics& door = freshDoor(name);
        door.setClosedAngle(-yaw);
        door.onLoadComplete();
        TransformComponent* t = transformOf(door);
        ASSERT_LT(turnBetween(t->getOrientation(), placed), 2e-3f);

        LogCapture log;
        door.setPrevAngle(c.set);
        EXPECT_NEAR(door.getPrevAngle(), c.stands, 1e-5f);
        EXPECT_EQ(log.count(name + "/physics: ", Logger_::I_WARNING), c.warning ? 1u : 0u);
        if (c.warning) {
            EXPECT_EQ(log.count(c.warning, Logger_::I_WARNING), 1u);
        }
        // It stands at that angle from where it was placed, and a door that
        // is not swinging stays there.
        const Quaternion standing = Quaternion::fromAxisAngle(hinge, c.stands) * placed;
        EXPECT_LT(turnBetween(t->getOrientation(), standing), 2e-3f);
        for (int i = 0; i < 60; ++i)
            door.doFrame(Seconds(step));
        EXPECT_NEAR(door.getPrevAngle(), c.stands, 1e-5f);
        EXPECT_LT(turnBetween(t->getOrientation(), standing), 2e-3f);

        // Closed, it is back where it was placed in a second or so.
        door.setOpen(true);
        door.closeDoor(Handle<AbstractComponent>());
        for (int i = 0; i < 120; ++i)
            door.doFrame(Seconds(step));
        EXPECT_LT(std::fabs(door.getPrevAngle()), perStep);
        EXPECT_LT(turnBetween(t->getOrientation(), placed), perStep + 2e-3f);

        // Opened, it stands at its stop a quarter turn from there, as its
        // angle says.
        door.openDoor(playerAt(Vec4(0.3f, 0, -2, 1)));
        for (int i = 0; i < 120; ++i)
            door.doFrame(Seconds(step));
        const float open = door.getPrevAngle();
        EXPECT_NEAR(std::fabs(open), quarter, 1e-6f);
        EXPECT_LT(turnBetween(t->getOrientation(), Quaternion::fromAxisAngle(hinge, open) * placed), 2e-3f);
        EXPECT_NEAR(turnBetween(t->getOrientation(), placed), quarter, 2e-3f);
    }
}

// The hinges and yaws of the tables below: a door laid turned by a yaw about
// +y, as a level script lays it, then hung on another hinge.
const struct {
    const char* name;
    Vec4 axis;
} kHinges[] = {
    {"+y", Vec4(0, 1, 0, 0)},
    {"-y", Vec4(0, -1, 0, 0)},
    {"+x", Vec4(1, 0, 0, 0)},
    {"tilted", Vec4(1, 2, 0.5f, 0)},
};
constexpr float kYaws[] = {0.0f, quarter, -quarter / 2.0f, 2.0f * quarter};

TEST_F(DoorPhysicsTest, AHingeSetAfterTheYawKeepsTheDoorWhereItWasPlacedAndSwingsItFromThere) {
    int n = 0;
    for (const auto& hinge : kHinges) {
        for (const float yaw : kYaws) {
            SCOPED_TRACE(testing::Message() << "hinge " << hinge.name << ", yaw " << yaw);
            const std::string name = "Hung" + std::to_string(n++);
            DoorPhysics& door = freshDoor(name);
            door.setClosedAngle(-yaw);
            door.onLoadComplete();
            TransformComponent* t = transformOf(door);
            const Quaternion placed = Quaternion::fromAxisAngle(Vec4(0, 1, 0, 0), yaw);
            ASSERT_LT(turnBetween(t->getOrientation(), placed), 2e-3f);

            // Hung on its new hinge, and loaded again as a saved map does,
            // it stands where it was placed.
            door.setPivot(hinge.axis);
            EXPECT_LT(turnBetween(t->getOrientation(), placed), 2e-3f);
            door.onLoadComplete();
            EXPECT_LT(turnBetween(t->getOrientation(), placed), 2e-3f);
            EXPECT_EQ(door.getPrevAngle(), 0.0f);

            // Opened, it turns about the new hinge from there to its stop.
            door.openDoor(playerAt(Vec4(0.3f, 0, -2, 1)));
            for (int i = 0; i < 120; ++i)
                door.doFrame(Seconds(step));
            const float open = door.getPrevAngle();
            EXPECT_NEAR(std::fabs(open), quarter, 1e-6f);
            Vec4 axis = hinge.axis;
            axis.normalize();
            EXPECT_LT(turnBetween(t->getOrientation(), Quaternion::fromAxisAngle(axis, open) * placed), 2e-3f);
            // Its debug view draws the closed direction where it was placed
            // and the current one as it stands.
            const auto [closedLine, currentLine] = debugDirections(door);
            EXPECT_TRUE(Vec4Near(closedLine, placed.generateRotation() * Vec4(1, 0, 0, 0), 2e-3, 3));
            EXPECT_TRUE(Vec4Near(currentLine, t->getOrientation().generateRotation() * Vec4(1, 0, 0, 0), 2e-3, 3));

            // Closed, it is back where it was placed.
            door.closeDoor(Handle<AbstractComponent>());
            for (int i = 0; i < 120; ++i)
                door.doFrame(Seconds(step));
            EXPECT_LT(std::fabs(door.getPrevAngle()), perStep);
            EXPECT_LT(turnBetween(t->getOrientation(), placed), perStep + 2e-3f);
        }
    }
}

TEST_F(DoorPhysicsTest, AHingeSetWhileTheDoorStandsOpenLeavesItOpenAsFarAboutTheNewHingeAndClosesWhereItWasPlaced) {
    int n = 0;
    for (const auto& hinge : kHinges) {
        SCOPED_TRACE(hinge.name);
        const std::string name = "Rehung" + std::to_string(n++);
        DoorPhysics& door = freshDoor(name);
        door.setClosedAngle(-quarter);
        door.onLoadComplete();
        TransformComponent* t = transformOf(door);
        const Quaternion placed = Quaternion::fromAxisAngle(Vec4(0, 1, 0, 0), quarter);
        door.openDoor(playerAt(Vec4(0.3f, 0, -2, 1)));
        for (int i = 0; i < 30; ++i)
            door.doFrame(Seconds(step));
        const float open = door.getPrevAngle();
        ASSERT_GT(std::fabs(open), 0.5f);

        door.setPivot(hinge.axis);
        EXPECT_EQ(door.getPrevAngle(), open);
        Vec4 axis = hinge.axis;
        axis.normalize();
        EXPECT_LT(turnBetween(t->getOrientation(), Quaternion::fromAxisAngle(axis, open) * placed), 2e-3f);

        door.closeDoor(Handle<AbstractComponent>());
        for (int i = 0; i < 120; ++i)
            door.doFrame(Seconds(step));
        EXPECT_LT(std::fabs(door.getPrevAngle()), perStep);
        EXPECT_LT(turnBetween(t->getOrientation(), placed), perStep + 2e-3f);
    }
}

TEST_F(DoorPhysicsTest, AHingeAxisTooShortOrTooLongToSwingIsRefusedWithAnErrorAndTheDoorKeepsItsOwn) {
    const struct {
        const char* name;
        Vec4 pivot;
        bool refused;
    } cases[] = {
        {"zero", Vec4(0, 0, 0, 0), true},
        {"shorter than 1e-6", Vec4(0, -9e-7f, 0, 0), true},
        {"slanted, 1.7e-7 long", Vec4(1e-7f, -1e-7f, 1e-7f, 0), true},
        {"1e20 long", Vec4(0, -1e20f, 0, 0), true},
        {"1e20 long over two components", Vec4(7e19f, -7e19f, 0, 0), true},
        {"the largest floats", Vec4(3e38f, -3e38f, 3e38f, 0), true},
        {"2e-6 long", Vec4(0, -2e-6f, 0, 0), false},
        {"5e17 long, pointing up", Vec4(0, 5e17f, 0, 0), false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "Axis" + std::to_string(n++);
        DoorPhysics& door = freshDoor(name);
        LogCapture log;
        door.setPivot(c.pivot);
        door.onLoadComplete();
        EXPECT_EQ(log.count(name + "/physics: setPivot(", Logger_::I_ERROR), c.refused ? 1u : 0u);

        // Either way the door swings to its stop: about the axis it was
        // given, or about the one it kept (a new door's, -y).
        door.openDoor(playerAt(Vec4(0.3f, 0, -2, 1)));
        for (int i = 0; i < 120; ++i)
            door.doFrame(Seconds(step));
        const float open = door.getPrevAngle();
        EXPECT_GT(std::fabs(open), quarter - perStep);
        Vec4 axis = c.refused ? Vec4(0, -1, 0, 0) : c.pivot;
        axis.normalize();
        EXPECT_LT(turnBetween(transformOf(door)->getOrientation(), Quaternion::fromAxisAngle(axis, open)), 2e-3f);
    }
}

TEST_F(DoorPhysicsTest, OneLongFrameAsTheDoorOpensCarriesItToItsStopAndOnePressShutsIt) {
    // However long the frame, the door ends it open as far as it goes (or
    // as far as the frame took it), turned as far as its angle says.
    const struct {
        const char* name;
        float from;
        double seconds;
        float playerZ;  // -2: the swing angle grows, 2: it shrinks
        float reached;
    } cases[] = {
        {"1.03 s from shut", 0.0f, 1.03, -2.0f, quarter},
        {"1.1 s from shut, from the other side", 0.0f, 1.1, 2.0f, -quarter},
        {"10 s from shut", 0.0f, 10.0, -2.0f, quarter},
        {"0.5 s from half open", 1.0f, 0.5, -2.0f, quarter},
        {"0.9 s from shut, short of the stop", 0.0f, 0.9, -2.0f, 0.9f * swingSpeed},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "Long" + std::to_string(n++);
        DoorPhysics& door = freshDoor(name);
        door.setPrevAngle(c.from);
        door.onLoadComplete();
        TransformComponent* t = transformOf(door);
        door.openDoor(playerAt(Vec4(0.3f, 0, c.playerZ, 1)));
        door.doFrame(Seconds(c.seconds));
        EXPECT_TRUE(door.getOpen());
        EXPECT_NEAR(door.getPrevAngle(), c.reached, 1e-5f);
        EXPECT_LT(turnBetween(t->getOrientation(), Quaternion::fromAxisAngle(Vec4(0, -1, 0, 0), c.reached)), 2e-3f);
        // At the stop its motion has ended; short of it, it goes on.
        EXPECT_EQ(door.getAngularVelocity() == Vec4(), std::fabs(c.reached) == quarter);

        // One press shuts it.
        door.interact(Handle<AbstractComponent>());
        EXPECT_FALSE(door.getOpen());
        for (int i = 0; i < 120; ++i)
            door.doFrame(Seconds(step));
        EXPECT_LT(std::fabs(door.getPrevAngle()), perStep);
        EXPECT_LT(turnBetween(t->getOrientation(), Quaternion()), perStep + 2e-3f);
    }
}

}  // namespace

namespace {

// How far from closed a closing door may come to rest: a step of the
// default speed in 1/60 s.
const float shutGap = perStep + 1e-6f;

TEST_F(DoorPhysicsTest, EveryClosingSpeedTheDoorTakesShutsItAtAnySubStepAndOneItCannotTakeIsSaid) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float fastest = 30.0f * std::numbers::pi_v<float>;  // a quarter turn in 1/60 s
    const struct {
        const char* name;
        float set;
        float takes;
        const char* warning;  // what the warning says, or none
    } speeds[] = {
        {"the default", swingSpeed, swingSpeed, nullptr},
        {"5", 5.0f, 5.0f, nullptr},
        // Its step from the stop left the door 0.74 open, never to move.
        {"50", 50.0f, 50.0f, nullptr},
        {"94", 94.0f, 94.0f, nullptr},
        {"3e38, which never shut", 3e38f, fastest,
         "setClosingVelocity(3e+38) is faster than a step shows; the door takes 94.2478"},
        {"-2, which spun the door without end", -2.0f, swingSpeed, "setClosingVelocity(-2) refused"},
        {"0", 0.0f, swingSpeed, "setClosingVelocity(0) refused"},
        {"0.001", 0.001f, swingSpeed, "setClosingVelocity(0.001) refused"},
        {"NaN", nan, swingSpeed, "setClosingVelocity(nan) refused"},
    };
    // Sub-steps of a frame, up to the longest.
    const double subSteps[] = {1.0 / 60.0, 1.0 / 61.0, 1.0 / 144.0, 1.0 / 3600.0};
    int n = 0;
    for (const auto& speed : speeds) {
        for (const double sub : subSteps) {
            for (const bool fromStop : {true, false}) {
                SCOPED_TRACE(testing::Message() << speed.name << ", sub-steps of " << sub << " s, from "
                                                << (fromStop ? "the stop" : "half open"));
                DoorPhysics& door = freshDoor("Speed" + std::to_string(n++));
                door.onLoadComplete();
                TransformComponent* t = transformOf(door);
                {
                    LogCapture log;
                    door.setClosingVelocity(speed.set);
                    EXPECT_FLOAT_EQ(door.getClosingVelocity(), speed.takes);
                    EXPECT_EQ(log.count("/physics: ", Logger_::I_WARNING), speed.warning ? 1u : 0u);
                    if (speed.warning) {
                        EXPECT_EQ(log.count(speed.warning, Logger_::I_WARNING), 1u);
                    }
                }
                const float perSub = speed.takes * static_cast<float>(sub);
                const int swing = static_cast<int>(std::ceil(quarter / perSub)) + 2;
                if (fromStop) {
                    door.openDoor(playerAt(Vec4(0.3f, 0, -2, 1)));
                    for (int i = 0; i < swing; ++i)
                        door.doFrame(Seconds(sub));
                    EXPECT_EQ(door.getPrevAngle(), quarter);
                } else {
                    door.setPrevAngle(0.5f);
                    door.setOpen(true);
                }

                door.closeDoor(Handle<AbstractComponent>());
                for (int i = 0; i < swing; ++i)
                    door.doFrame(Seconds(sub));
                const float shut = door.getPrevAngle();
                EXPECT_GT(shut, 0.0f);
                EXPECT_LE(shut, shutGap);
                EXPECT_LT(turnBetween(t->getOrientation(), Quaternion()), shutGap + 2e-3f);
                for (int i = 0; i < 10; ++i)
                    door.doFrame(Seconds(sub));
                EXPECT_EQ(door.getPrevAngle(), shut);
            }
        }
    }
}

TEST_F(DoorPhysicsTest, AHingeChangedMidSwingCarriesTheSwingOnToItsStopOrShut) {
    const Quaternion placed = Quaternion::fromAxisAngle(Vec4(0, 1, 0, 0), quarter);
    const struct {
        const char* name;
        Vec4 axis;
    } hinges[] = {
        {"+x, where the door stopped", Vec4(1, 0, 0, 0)},
        {"+y, where it swung through shut", Vec4(0, 1, 0, 0)},
        {"tilted", Vec4(1, 2, 0.5f, 0)},
        {"-y, its own", Vec4(0, -1, 0, 0)},
    };
    int n = 0;
    for (const auto& hinge : hinges) {
        for (const bool closing : {false, true}) {
            SCOPED_TRACE(testing::Message() << hinge.name << (closing ? ", closing" : ", opening"));
            DoorPhysics& door = freshDoor("MidSwing" + std::to_string(n++));
            door.setClosedAngle(-quarter);  // laid turned a quarter about +y
            door.onLoadComplete();
            TransformComponent* t = transformOf(door);
            door.openDoor(playerAt(Vec4(0.3f, 0, -2, 1)));
            if (closing) {
                for (int i = 0; i < 120; ++i)
                    door.doFrame(Seconds(step));
                door.closeDoor(Handle<AbstractComponent>());
            }
            for (int i = 0; i < 25; ++i)
                door.doFrame(Seconds(step));
            const float mid = door.getPrevAngle();
            ASSERT_GT(std::fabs(mid), 0.3f);
            ASSERT_LT(std::fabs(mid), 1.3f);

            door.setPivot(hinge.axis);
            for (int i = 0; i < 120; ++i)
                door.doFrame(Seconds(step));
            Vec4 axis = hinge.axis;
            axis.normalize();
            const float now = door.getPrevAngle();
            if (closing) {
                EXPECT_GT(now * mid, 0.0f) << now;
                EXPECT_LE(std::fabs(now), shutGap);
                EXPECT_LT(turnBetween(t->getOrientation(), placed), shutGap + 2e-3f);
            } else {
                EXPECT_EQ(now, std::copysign(quarter, mid));
                EXPECT_LT(turnBetween(t->getOrientation(), Quaternion::fromAxisAngle(axis, now) * placed), 2e-3f);
            }
        }
    }
}

TEST_F(DoorPhysicsTest, AClosedAngleSetAtRunTimeTurnsTheLoadedDoorAndItClosesThere) {
    // A door laid turned a quarter about +y, hung, standing at a swing
    // angle, then given a closed angle of 0.6 (from -pi/2).
    const Quaternion placed = Quaternion::fromAxisAngle(Vec4(0, 1, 0, 0), quarter);
    const struct {
        const char* name;
        Vec4 hinge;
        float swing;
    } cases[] = {
        {"shut on its own hinge", Vec4(0, -1, 0, 0), 0.0f},
        {"half open on its own hinge", Vec4(0, -1, 0, 0), 0.4f},
        {"shut on +x", Vec4(1, 0, 0, 0), 0.0f},
        {"open the other way on +y", Vec4(0, 1, 0, 0), -0.3f},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DoorPhysics& door = freshDoor("ClosedAt" + std::to_string(n++));
        door.setClosedAngle(-quarter);
        door.setPivot(c.hinge);
        door.onLoadComplete();
        door.setPrevAngle(c.swing);
        TransformComponent* t = transformOf(door);
        Vec4 axis = c.hinge;
        axis.normalize();
        ASSERT_LT(turnBetween(t->getOrientation(), Quaternion::fromAxisAngle(axis, c.swing) * placed), 2e-3f);

        // It turns about its hinge by the change, at once.
        LogCapture log;
        door.setClosedAngle(0.6f);
        const Quaternion closed = Quaternion::fromAxisAngle(axis, 0.6f + quarter) * placed;
        EXPECT_LT(turnBetween(t->getOrientation(), Quaternion::fromAxisAngle(axis, c.swing) * closed), 2e-3f);
        EXPECT_EQ(door.getPrevAngle(), c.swing);
        EXPECT_EQ(log.count("/physics: "), 0u);

        // Closed, it shuts there.
        door.setOpen(true);
        door.closeDoor(Handle<AbstractComponent>());
        for (int i = 0; i < 60; ++i)
            door.doFrame(Seconds(step));
        EXPECT_LT(turnBetween(t->getOrientation(), closed), shutGap + 2e-3f);
        EXPECT_LT(turnBetween(door.getClosedOrientation(), closed), 2e-3f);
    }

    // A closed orientation that is no orientation is refused; the door stays.
    DoorPhysics& door = freshDoor("ClosedAtNothing");
    door.onLoadComplete();
    LogCapture log;
    door.setClosedOrientation(Quaternion(0, 0, 0, 0));
    door.setClosedOrientation(Quaternion(std::numeric_limits<float>::quiet_NaN(), 0, 0, 0));
    EXPECT_EQ(log.count("ClosedAtNothing/physics: setClosedOrientation(", Logger_::I_WARNING), 2u);
    EXPECT_LT(turnBetween(door.getClosedOrientation(), Quaternion()), 1e-6f);
    EXPECT_LT(turnBetween(transformOf(door)->getOrientation(), Quaternion()), 1e-6f);
}

}  // namespace
