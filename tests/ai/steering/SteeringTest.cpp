#include "support/BTTestSupport.h"

#include "ai/steering/SteeringComponent.h"
#include "core/level/TransformComponent.h"
#include "core/math/Matrix4.h"
#include "core/math/Quaternion.h"
#include "physics/bodies/PhysicsComponent.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace bttest {
namespace {

bool finite(const Vec4& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

class SteeringTest : public BTTest {
protected:
    void SetUp() override {
        BTTest::SetUp();
        t = get(entity)->addComponent<TransformComponent>(str("transform")).lookup().get();
        body = get(entity)->addComponent<PhysicsComponent>(str("physics")).lookup().get();
        steer = get(entity)->addComponent<SteeringComponent>(str("steering")).lookup().get();
        t->setPosition(Vec4(0, 0, 0, 1));
    }
    // One frame: the steering pass, then the body moves with the velocity it
    // was given (gravity and the floor left out).
    void step(float dt) {
        steer->doFrame();
        body->setVelocity(body->getVelocity() + body->getAcceleration() * dt);
        t->setPosition(t->getPosition() + body->getVelocity() * dt);
    }

    TransformComponent* t = nullptr;
    PhysicsComponent* body = nullptr;
    SteeringComponent* steer = nullptr;
};

TEST_F(SteeringTest, AnUntunedCreatureAsksForNothingAndNeverGetsNaN) {
    const Vec4 target(5, 0, 5, 1);
    for (int i = 0; i < 3; ++i) {
        steer->updateArrive(target);
        steer->updatePursue(t->getPosition(), Vec4(1, 0, 0, 0));  // at the target, no prediction
        steer->updateSeek(target);
        steer->updateWander(0.3);
        steer->updateVelocityMatch(Vec4(3, 0, 0, 0));
        steer->updateAlignWithVector(Vec4(1, 0, 0, 0), 0.1);
        EXPECT_TRUE(finite(steer->getFinalOutput().accel));
        step(1.0f / 60);
        EXPECT_TRUE(finite(body->getVelocity()));
        EXPECT_TRUE(finite(t->getPosition()));
    }
    EXPECT_EQ(body->getVelocity(), Vec4());
    EXPECT_EQ(t->getPosition(), Vec4(0, 0, 0, 1));
}

TEST_F(SteeringTest, ACreatureSeeksAndArrives) {
    steer->setMaxSpeed(3.0f);
    steer->setMaxAccel(6.0f);
    steer->setArriveTargetRadius(0.3f);
    steer->setArriveSlowRadius(2.0f);
    steer->setTimeToTarget(0.25f);
    const Vec4 target(6, 0, 4, 1);
    int frames = 0;
    float fastest = 0.0f;
    for (; frames < 600; ++frames) {
        steer->updateArrive(target);
        if (steer->hasArrived())
            break;
        step(1.0f / 60);
        ASSERT_TRUE(finite(body->getVelocity()));
        ASSERT_TRUE(finite(t->getPosition()));
        fastest = std::max(fastest, body->getVelocity().magnitude());
    }
    ASSERT_LT(frames, 600);
    EXPECT_TRUE(steer->hasArrived(target));
    // Steering clips the velocity to maxSpeed; the body then integrates at
    // most one frame of maxAccel on top. It faces where it was going.
    EXPECT_LE(fastest, 3.0f + 6.0f / 60 + 1e-4f);
    const Vec4 f = t->getOrientation().generateRotation().getColumn(2);
    EXPECT_GT(f.x * 6 + f.z * 4, 0.0f);

    // Seeking asks for maxAccel towards the target, fleeing away from it.
    step(1.0f / 60);
    steer->updateSeek(t->getPosition() + Vec4(0, 5, 10, 0));
    EXPECT_EQ(steer->getFinalOutput().accel, Vec4(0, 0, 6, 0));
    step(1.0f / 60);
    steer->updateSeek(t->getPosition() + Vec4(10, 0, 0, 0), 0.5f, Vec4(), true);
    EXPECT_EQ(steer->getFinalOutput().accel, Vec4(-3, 0, 0, 0));
}

TEST_F(SteeringTest, LimitsAndEdgeCases) {
    // Velocity matching: a difference of maxAccel or less asks nothing.
    steer->setMaxAccel(2.0f);
    steer->setMaxSpeed(0.0f);
    steer->updateVelocityMatch(Vec4(2, 0, 0, 0));
    EXPECT_EQ(steer->getFinalOutput().accel, Vec4());
    steer->updateVelocityMatch(Vec4(0, 0, 3, 0));
    EXPECT_EQ(steer->getFinalOutput().accel, Vec4(0, 0, 2, 0));
    // maxSpeed 0 with an acceleration request stops the body.
    body->setVelocity(Vec4(1, 0, 1, 0));
    steer->doFrame();
    EXPECT_EQ(body->getVelocity(), Vec4());
    EXPECT_EQ(body->getAcceleration(), Vec4(0, 0, 2, 0));
    // A frame with no request keeps the velocity and clears the acceleration.
    body->setVelocity(Vec4(1, 0, 0, 0));
    steer->doFrame();
    EXPECT_EQ(body->getVelocity(), Vec4(1, 0, 0, 0));
    EXPECT_EQ(body->getAcceleration(), Vec4());

    // A pitched entity that nobody asked to face anywhere keeps its pitch.
    const Quaternion pitched = Quaternion::fromAxisAngle(Vec4(1, 0, 0, 0), 0.4f);
    t->setOrientation(pitched);
    steer->doFrame();
    EXPECT_EQ(t->getOrientation(), pitched);

    // Arrive inside the radius: arrived, orientation untouched.
    steer->setArriveTargetRadius(1.0f);
    steer->updateArrive(Vec4(0.5f, 0, 0, 1));
    EXPECT_TRUE(steer->hasArrived());
    EXPECT_EQ(t->getOrientation(), pitched);
    steer->updateArrive(Vec4(1.5f, 0, 0, 1));
    EXPECT_FALSE(steer->hasArrived());

    // Alignment turns by the signed heading difference times the rate; a
    // difference above pi is wrapped to the short way round, so 3.0 and 3.2
    // rad turn in opposite senses (3.2 as about -3.083).
    steer->setAlignMaxRotSpeed(1.0f);
    auto turnFor = [&](float diff) {
        t->setOrientation(Quaternion());
        const Vec4 g(std::cos(PI / 2 - diff), 0, std::sin(PI / 2 - diff), 0);  // heading(f) - heading(g) = diff
        steer->updateAlignWithVector(g, 0.1);
        const Vec4 f = t->getOrientation().generateRotation().getColumn(2);
        return std::atan2(f.z, f.x) - PI / 2;
    };
    const float small = turnFor(3.0f), wrapped = turnFor(3.2f);
    EXPECT_NEAR(std::fabs(small), 0.3f, 0.02f);
    EXPECT_NEAR(std::fabs(wrapped), 0.3083f, 0.02f);
    EXPECT_LT(small * wrapped, 0.0f);
    // Below alignTargetRadius nothing turns.
    steer->setAlignTargetRadius(3.5f);
    EXPECT_FLOAT_EQ(turnFor(3.2f), 0.0f);
}

TEST_F(SteeringTest, WanderIsDeterministic) {
    // A fresh wanderer from a fresh sequence chooses the same targets.
    auto run = [&](const char* name) {
        seedRand15(kRand15DefaultSeed);
        Handle<Entity> e = newEntity(up(level), name);
        get(e)->addComponent<TransformComponent>(str("transform")).lookup()->setPosition(Vec4(0, 0, 0, 1));
        get(e)->addComponent<PhysicsComponent>(str("physics"));
        SteeringComponent* w = get(get(e)->addComponent<SteeringComponent>(str("steering")));
        w->setMaxAccel(1.0f);
        w->setWanderOffset(2.0f);
        w->setWanderRadius(1.0f);
        w->setWanderRate(1.5f);
        std::string targets;
        for (int i = 0; i < 6; ++i) {
            w->updateWander(0.3);
            const Vec4 target = w->getWanderTarget();
            targets += std::to_string(target.x) + "," + std::to_string(target.z) + " ";
        }
        return targets;
    };
    const std::string first = run("W1");
    EXPECT_EQ(first, run("W2"));
    // 0.3 s: nothing chosen yet; 0.6 s: the first target, 2 ahead (+z) and
    // on a circle of radius 1 about that point.
    EXPECT_EQ(first.substr(0, first.find(' ')), "0.000000,0.000000");
    float x = 0, z = 0;
    ASSERT_EQ(std::sscanf(first.c_str() + first.find(' ') + 1, "%f,%f", &x, &z), 2);
    EXPECT_NEAR(x * x + (z - 2) * (z - 2), 1.0f, 1e-4f);
}

}  // namespace
}  // namespace bttest
