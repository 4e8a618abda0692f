// Nothing passes a solid of the level "Beta" at any frame rate: the player
// walking or sprinting into the shut store door from either side, a loose
// crate thrown at it, the player into a wall, in frames from 1/60 s to a
// stall of a whole second. And the lean looks ahead to where the physics
// step really carries the player, however long the frame.

#include "support/BetaLevelSupport.h"

#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "core/message/MessageType.h"
#include "game/actions/LeanClearance.h"
#include "physics/bodies/DoorPhysics.h"
#include "physics/bodies/PhysicsManager.h"
#include "physics/bodies/RigidBody.h"
#include "physics/shapes/BoundingVolume.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

using namespace frametest;

namespace {

constexpr float kQuarterTurn = 1.5707963f;
constexpr char kShift = '\x10';
// Frame lengths in ticks of 1/4096 s: 1/60, 1/30, 0.088, 0.15, 0.2, 0.235
// and 0.25 s, the rates of a machine from smooth down to seven frames a second.
constexpr TimerTicks kFrames[] = {68, 137, 360, 614, 819, 963, 1024};
constexpr TimerTicks kSixtieth = 68;
constexpr TimerTicks kStall = 4096;  // a whole second
// The stall comes a quarter of a second into the walk, on the way to the
// solid, so that its second carries the body into it.
constexpr double kBeforeStall = 0.25;

// The store door stands at x 11, 0.15 thick, across the doorway z 5.9 to
// 8.1; the player's volume is 1.0 deep along its own forward axis, so facing
// the door it rests with its middle half a unit off the door's face.
constexpr float kDoorX = 11.0f;
constexpr float kDoorHalf = 0.075f;
constexpr float kPlayerHalfDepth = 0.5f;
constexpr float kCrateHalf = 0.3f;
// How far a body may stand inside a solid at the end of a frame.
constexpr float kSlack = 0.02f;

class BetaSolidsTest : public BetaLevelTest<ScriptedLevelTest> {
protected:
    RigidBody* body() { return at<RigidBody>("Player/physics"); }
    DoorPhysics* door() { return at<DoorPhysics>("beta/storeDoor/physics"); }
    TransformComponent* feetTransform() { return at<TransformComponent>("Player/transform"); }

    // The player at rest at (x, 0, z) turned by `yaw` about +y (0 looks
    // along +z, a quarter turn along +x), no key held, sprint rested.
    void stand(float x, float z, float yaw) {
        for (const char key : {'W', kShift})
            KeyUpMessage.call(int64_t(key));
        player()->setFatigue(0.0f);
        body()->setVelocity(Vec4());
        feetTransform()->setPosition(Vec4(x, 0, z, 1));
        feetTransform()->setOrientation(Quaternion::fromAxisAngle(Vec4(0, 1, 0, 0), yaw));
        frame(level, kSixtieth);
        frame(level, kSixtieth);
    }

    // About `seconds` of frames of `ticks` (one of them `stall` ticks long,
    // kBeforeStall into the run, when stall is not 0); `watch` after each.
    void run(double seconds, TimerTicks ticks, TimerTicks stall, const std::function<void()>& watch) {
        double t = 0.0;
        bool stalled = stall == 0;
        while (t < seconds) {
            TimerTicks length = ticks;
            if (!stalled && t >= kBeforeStall) {
                length = stall;
                stalled = true;
            }
            frame(level, length);
            t += double(length) / 4096.0;
            watch();
        }
    }

    // Walks (or sprints) forward for a second, lets go and stands a quarter
    // of a second; answers the largest `along` (the position along the
    // walk) seen at the end of any frame.
    float walk(bool sprint, TimerTicks ticks, TimerTicks stall, const std::function<float()>& along) {
        KeyDownMessage.call(int64_t('W'));
        if (sprint)
            KeyDownMessage.call(int64_t(kShift));
        float farthest = along();
        auto watch = [&] { farthest = std::max(farthest, along()); };
        run(1.0, ticks, stall, watch);
        KeyUpMessage.call(int64_t('W'));
        KeyUpMessage.call(int64_t(kShift));
        run(0.25, ticks, 0, watch);
        return farthest;
    }

    // A loose crate of 0.6 on the floor of the store room: a rigid body of
    // mass 1 in a box volume, as a level script would throw one in.
    Handle<Entity> looseCrate() {
        Handle<Entity> crate = newEntity(get(level)->getDescendantByPath(str("beta")), "looseCrate");
        Entity* e = get(crate);
        e->addComponent<TransformComponent>(str("transform"));
        BoundingVolume* volume = get(e->addComponent<BoundingVolume>(str("boundingVolume")));
        volume->setVolumeType(BV_BOX);
        volume->setHitBox(Vec4(2 * kCrateHalf, 2 * kCrateHalf, 2 * kCrateHalf, 0));
        get(e->addComponent<RigidBody>(str("physics")))->onLoadComplete();
        return crate;
    }

    std::string frameName(TimerTicks ticks, TimerTicks stall) {
        return stall ? "frames of 1/60 s with a stall of a second"
                     : std::to_string(double(ticks) / 4096.0) + " s frames";
    }
};

TEST_F(BetaSolidsTest, ThePlayerNeverPassesTheShutStoreDoor) {
    struct Approach {
        const char* what;
        float x, yaw;  // where the walk starts (z 7, the doorway's middle) and the way it faces
        float sign;    // +1 walking east from the room, -1 walking west from the corridor
    };
    const Approach approaches[] = {{"from the store room", 9.5f, kQuarterTurn, 1.0f},
                                   {"from the corridor", 12.5f, -kQuarterTurn, -1.0f}};
    struct Pace {
        TimerTicks ticks, stall;
    };
    std::vector<Pace> paces;
    for (const TimerTicks ticks : kFrames)
        paces.push_back({ticks, 0});
    paces.push_back({kSixtieth, kStall});
    for (const Approach& a : approaches)
        for (const bool sprint : {false, true})
            for (const Pace& p : paces) {
                SCOPED_TRACE(std::string(sprint ? "sprinting " : "walking ") + a.what + ", " +
                             frameName(p.ticks, p.stall));
                stand(a.x, 7.0f, a.yaw);
                // The middle rests half the player's depth off the door's near face.
                const float rest = kDoorX - a.sign * (kDoorHalf + kPlayerHalfDepth);
                const float farthest = walk(sprint, p.ticks, p.stall, [&] { return a.sign * feet().x; });
                EXPECT_LT(farthest, a.sign * rest + kSlack) << "reached x " << a.sign * farthest;
                EXPECT_NEAR(feet().x, rest, kSlack);
                EXPECT_FALSE(door()->getOpen());
                EXPECT_EQ(door()->getPrevAngle(), 0.0f);
            }
}

TEST_F(BetaSolidsTest, ThePlayerNeverPassesAWall) {
    // The store room's north wall is 2 thick with its inner face at z 10.
    for (const bool sprint : {false, true})
        for (const auto& [ticks, stall] : {std::pair{TimerTicks(1024), TimerTicks(0)}, std::pair{kSixtieth, kStall}}) {
            SCOPED_TRACE(std::string(sprint ? "sprinting, " : "walking, ") + frameName(ticks, stall));
            stand(0.0f, 8.0f, 0.0f);
            const float farthest = walk(sprint, ticks, stall, [&] { return feet().z; });
            EXPECT_LT(farthest, 10.0f - kPlayerHalfDepth + kSlack) << "reached z " << farthest;
            EXPECT_NEAR(feet().z, 10.0f - kPlayerHalfDepth, kSlack);
        }
}

TEST_F(BetaSolidsTest, ALooseCrateNeverPassesTheShutStoreDoor) {
    const Handle<Entity> crate = looseCrate();
    TransformComponent* place = get(get(crate)->getComponentAs<TransformComponent>(str("transform")));
    RigidBody* crateBody = get(get(crate)->getComponentAs<RigidBody>(str("physics")));
    ASSERT_TRUE(place && crateBody);
    stand(0.0f, -8.0f, 0.0f);  // out of the way
    // Thrown east from the room at a walk's and at a sprint's pace; it
    // bounces between the door and the pillar at x 5.5 for a second and a half.
    for (const float speed : {4.0f, 15.0f})
        for (const auto& [ticks, stall] : {std::pair{kFrames[0], TimerTicks(0)}, std::pair{kFrames[1], TimerTicks(0)},
                                           std::pair{kFrames[2], TimerTicks(0)}, std::pair{kFrames[3], TimerTicks(0)},
                                           std::pair{kFrames[4], TimerTicks(0)}, std::pair{kFrames[5], TimerTicks(0)},
                                           std::pair{kFrames[6], TimerTicks(0)}, std::pair{kSixtieth, kStall}}) {
            SCOPED_TRACE("at " + std::to_string(speed) + ", " + frameName(ticks, stall));
            place->setPosition(Vec4(9.0f, kCrateHalf, 7.0f, 1));
            place->setOrientation(Quaternion());
            crateBody->setVelocity(Vec4(speed, 0, 0, 0));
            crateBody->setAngularVelocity(Vec4());
            float farthest = 9.0f;
            run(1.5, ticks, stall, [&] { farthest = std::max(farthest, place->getPosition().x); });
            EXPECT_LT(farthest, kDoorX - kDoorHalf - kCrateHalf + kSlack) << "reached x " << farthest;
            EXPECT_FALSE(door()->getOpen());
            EXPECT_EQ(door()->getPrevAngle(), 0.0f);
        }
}

TEST_F(BetaSolidsTest, TheLeanLooksAheadToWhereTheStepCarriesThePlayer) {
    // In the open middle of the room, moving and pushed north-east: the
    // eye of an upright lean, seen before the step, moves with the feet by
    // exactly what the step then moves them.
    PhysicsManager* physics =
        checked_handle_cast<PhysicsManager>(get(level)->getManager(str("physics"))).lookup().get();
    const Entity* entity = at<Entity>("Player");
    ASSERT_TRUE(physics && entity);
    for (const double seconds : {1.0 / 60.0, 0.05, 0.25, 1.0}) {
        SCOPED_TRACE(std::to_string(seconds) + " s");
        stand(0.0f, -4.0f, 0.0f);
        body()->setVelocity(Vec4(1.5f, 0, 3.0f, 0));
        body()->addForce(Vec4(2.0f, 0, 5.0f, 0));
        const Vec4 eyeNow = LeanClearance(*entity, 0.0f, 0.0).eyeAt(0.0f);
        const Vec4 eyeNext = LeanClearance(*entity, 0.0f, seconds).eyeAt(0.0f);
        const Vec4 before = feet();
        physics->step(seconds);
        EXPECT_EQ(eyeNext.x - eyeNow.x, feet().x - before.x);
        EXPECT_EQ(eyeNext.z - eyeNow.z, feet().z - before.z);
    }
}

TEST_F(BetaSolidsTest, TheLeanFindsTheWallsOfAStepThatLeavesTheGridFarBehind) {
    // Facing the north wall a step off it, with a velocity that would carry
    // the feet some 1e12 units on, far more cells than a cell index holds:
    // the wall between is still found, and no roll is clear. Standing that
    // far away, nothing is near and every roll is clear.
    const Entity* entity = at<Entity>("Player");
    ASSERT_NE(entity, nullptr);
    stand(0.0f, 8.5f, 0.0f);
    body()->setVelocity(Vec4(0, 0, 1e12f, 0));
    EXPECT_EQ(LeanClearance(*entity, 0.0f, 1.0 / 60.0).reach(0.5f), 0.0f);
    body()->setVelocity(Vec4(0, 0, -1e12f, 0));
    EXPECT_EQ(LeanClearance(*entity, 0.0f, 1.0 / 60.0).reach(0.5f), 0.0f);
    body()->setVelocity(Vec4());
    for (const float far : {-1e12f, 1e12f}) {
        feetTransform()->setPosition(Vec4(far, 0, far, 1));
        EXPECT_EQ(LeanClearance(*entity, 0.0f, 1.0 / 60.0).reach(0.5f), 0.5f) << far;
    }
}

}  // namespace
