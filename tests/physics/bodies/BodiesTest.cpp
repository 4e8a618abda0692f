/*
 * Checks how the physics bodies move and how they guard their numbers: point masses
 * (PhysicsComponent), rigid bodies, hinged and sliding doors, bullets and the player. Each test
 * builds entities with the fixture's thing<T>(name, position, volume kind), where a kind of -1
 * gives no volume, then advances the whole level with frame(level) or calls the manager's
 * step(seconds) directly. The expected numbers follow from the integration order: a point mass
 * moves with its old velocity and then integrates, while a rigid body integrates first and then
 * moves. Bad input, from C++ or from scripts through reflection, must leave every value finite and
 * log a warning.
 */
#include "support/PhysicsTestSupport.h"

#include "physics/bodies/BulletPhysics.h"
#include "physics/bodies/DoorPhysics.h"
#include "physics/bodies/PlayerPhysics.h"
#include "physics/bodies/SlidingDoorPhysics.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/Variant.h"

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>

using namespace physicstest;

namespace {

// Adds nothing: every helper used below comes from PhysicsTest.
class BodiesTest : public PhysicsTest {};

TEST_F(BodiesTest, NewBodiesStartFromTheirDefaults) {
    Thing th = thing<RigidBody>("Body", Vec4(0, 5, 0));
    RigidBody* b = th.rigid();
    ASSERT_NE(b, nullptr);
    // Mass 1 gives an inverse of 1, and a damping of 1 leaves velocity unchanged, which the
    // falling tests below rely on.
    EXPECT_EQ(b->getMass(), 1.0f);
    EXPECT_EQ(b->getInverseMass(), 1.0f);
    EXPECT_EQ(b->getDamping(), 1.0f);
    EXPECT_EQ(b->getRadius(), 1.0f);
    EXPECT_EQ(b->getRestitution(), 1.0f);
    EXPECT_EQ(b->getVelocity(), Vec4());
    EXPECT_EQ(b->getAcceleration(), Vec4());
    EXPECT_EQ(b->getNetForce(), Vec4());
    EXPECT_EQ(b->getAccLastFrame(), Vec4());
    EXPECT_EQ(b->getAngularVelocity(), Vec4());
    EXPECT_EQ(b->getAngularDamping(), 1.0f);
    EXPECT_EQ(b->getNetTorque(), Vec4());
    // The body finds the transform of its own entity.
    EXPECT_EQ(b->getTransformComponent(), th.transform);

    // Built outside any entity, the component has no transform to find, and the test disposes of
    // it itself.
    Handle<PhysicsComponent> fresh = construct<PhysicsComponent>(defaultAllocationCategory);
    EXPECT_FALSE(get(fresh)->getTransformComponent().isValid());
    get(fresh)->murder();
}

TEST_F(BodiesTest, APointMassFallsMovingWithTheVelocityOfTheStepBefore) {
    Thing th = thing<PhysicsComponent>("Mass", Vec4(0, 10, 0));
    // Gravity changes velocity by -20 times the inverse mass per second, so with 0.5 the first
    // frame gives -10 kFrame.
    th.b()->setInverseMass(0.5f);
    frame(level);
    EXPECT_FLOAT_EQ(th.b()->getVelocity().y, float(-20.0 * 0.5 * kFrame));
    EXPECT_FLOAT_EQ(th.t()->getPosition().y, 10.0f);  // moved with the old velocity, 0
    EXPECT_EQ(th.b()->getNetForce(), Vec4());
    frame(level);
    EXPECT_FLOAT_EQ(th.b()->getVelocity().y, float(-20.0 * 0.5 * 2 * kFrame));
    // The second frame moves by the first frame's velocity, -10 kFrame, for a drop of 10 kFrame
    // squared.
    EXPECT_FLOAT_EQ(th.t()->getPosition().y, float(10.0 - 10.0 * kFrame * kFrame));
}

TEST_F(BodiesTest, ARigidBodyFallsMovingWithTheNewVelocity) {
    Thing th = thing<RigidBody>("Rigid", Vec4(0, 10, 0));
    frame(level);
    EXPECT_FLOAT_EQ(th.b()->getVelocity().y, float(-20.0 * kFrame));
    // The velocity is updated before the move, so even the first frame moves it: 10 - 20 kFrame
    // squared.
    EXPECT_FLOAT_EQ(th.t()->getPosition().y, float(10.0 - 20.0 * kFrame * kFrame));
    // n frames from rest: v = -20 n t, y = 10 - 20 t^2 n (n + 1) / 2.
    for (int n = 2; n <= 30; ++n)
        frame(level);
    // With n = 30: v = -600 kFrame and y = 10 - 20 kFrame squared times 465; the looser tolerance
    // absorbs 30 float steps.
    EXPECT_NEAR(th.b()->getVelocity().y, -20.0 * 30 * kFrame, 1e-4);
    EXPECT_NEAR(th.t()->getPosition().y, 10.0 - 20.0 * kFrame * kFrame * 30 * 31 / 2, 1e-4);
}

TEST_F(BodiesTest, BodiesStopAtTheGroundButKeepTheirVelocity) {
    Thing point = thing<PhysicsComponent>("Point", Vec4(0, 0, 0));
    Thing rigid = thing<RigidBody>("Rigid", Vec4(3, 0, 0));
    for (int i = 0; i < 10; ++i)
        frame(level);
    // Both start on the ground and stay at 0, while gravity keeps adding to the rigid body's
    // velocity: -20 x 10 frames x kFrame.
    EXPECT_EQ(point.t()->getPosition().y, 0.0f);
    EXPECT_EQ(rigid.t()->getPosition().y, 0.0f);
    EXPECT_NEAR(rigid.b()->getVelocity().y, -200.0 * kFrame, 1e-4);
}

// A BV_WALL volume and no volume: neither is stepped, so position, velocity and even the
// accumulated force stay as set, and gravity is not added.
TEST_F(BodiesTest, WallsAndBodiesWithoutVolumeAreNotStepped) {
    Thing wall = thing<RigidBody>("Wall", Vec4(0, 5, 0), BV_WALL);
    wall.b()->setVelocity(Vec4(1, 0, 0, 0));
    wall.b()->addForce(Vec4(0, 3, 0, 0));
    Thing loose = thing<RigidBody>("Loose", Vec4(0, 5, 0), -1);
    loose.b()->setVelocity(Vec4(0, 0, 2, 0));
    for (int i = 0; i < 5; ++i)
        frame(level);
    EXPECT_EQ(wall.t()->getPosition(), Vec4(0, 5, 0, 1));
    EXPECT_EQ(wall.b()->getVelocity(), Vec4(1, 0, 0, 0));
    EXPECT_EQ(wall.b()->getNetForce(), Vec4(0, 3, 0, 0));
    EXPECT_EQ(loose.t()->getPosition(), Vec4(0, 5, 0, 1));
    EXPECT_EQ(loose.b()->getVelocity(), Vec4(0, 0, 2, 0));
}

TEST_F(BodiesTest, DampingIsAFactorPerSecond) {
    struct Case {
        float damping;
        double frameTime;
        float factor;
    } cases[] = {{1.0f, 0.5, 1.0f},
                 {0.5f, 0.5, 0.70710678f},
                 {0.5f, 1.0, 0.5f},
                 {0.25f, 1.0, 0.25f},
                 // A stall of two seconds simulates one.
                 {0.25f, 2.0, 0.25f}};
    for (const Case& c : cases) {
        Thing th = thing<RigidBody>("Damped", Vec4(0, 100, 0));
        th.b()->setDamping(c.damping);
        th.b()->setVelocity(Vec4(4, 0, 0, 0));
        th.b()->setAcceleration(Vec4(0, 20, 0, 0));  // cancels gravity
        physics()->step(c.frameTime);
        // The 2 s case expects 0.25 rather than 0.25^2 = 0.0625.
        EXPECT_NEAR(th.b()->getVelocity().x, 4.0f * c.factor, 1e-5) << c.damping << " over " << c.frameTime;
        get(th.entity)->murder();
    }
}

TEST_F(BodiesTest, AFrameOfASixtiethIsOneStepAndALongerFrameEqualStepsOfAtMostThat) {
    // One step of each kind, written out as the steps are: the rigid body
    // integrates and then moves, the point mass moves and then integrates.
    struct State {
        Vec4 p, v;
    };
    // The replicas are compared with EXPECT_EQ, so their rounding is part of the expectation: the
    // damping factor is computed in double from the float step and rounded once, applied after the
    // acceleration is added, and the move uses the new velocity.
    const auto rigidStep = [](State s, const Vec4& a, float damping, double h) {
        const float t = static_cast<float>(h);
        const float k = static_cast<float>(std::pow(static_cast<double>(damping), static_cast<double>(t)));
        s.v += a * t;
        s.v *= k;
        s.p = s.p + s.v * t;
        return s;
    };
    // The point step moves with the old velocity first and raises the damping to the double h, not
    // the float t.
    const auto pointStep = [](State s, const Vec4& a, float damping, double h) {
        const float t = static_cast<float>(h);
        s.p = s.p + s.v * t;
        s.v = (s.v + a * t) * static_cast<float>(std::pow(static_cast<double>(damping), h));
        return s;
    };
    // A frame of 1/60 s is one step, bit for bit as before; 1/30 s two of
    // 1/60, 0.1 s six of 1/60.
    for (const auto& [frameTime, steps] : {std::pair{1.0 / 60.0, 1}, std::pair{1.0 / 30.0, 2}, std::pair{0.1, 6}}) {
        SCOPED_TRACE(frameTime);
        Thing rigid = thing<RigidBody>("Rigid", Vec4(0, 5, 0));
        Thing point = thing<PhysicsComponent>("Point", Vec4(2, 5, 0));
        for (Thing* th : {&rigid, &point}) {
            th->b()->setVelocity(Vec4(3, 0, -2, 0));
            th->b()->setDamping(0.5f);
            th->b()->addForce(Vec4(4, 0, 1, 0));  // the force of the frame, with gravity to come
        }
        // The mass is 1, so the force (4, 0, 1) is the acceleration; gravity adds -kGravity on y.
        const Vec4 a(4, -PhysicsManager::kGravity, 1, 0);
        State r{rigid.t()->getPosition(), rigid.b()->getVelocity()};
        State p{point.t()->getPosition(), point.b()->getVelocity()};
        for (int i = 0; i < steps; ++i) {
            // Each replica step lasts frameTime / steps, which is 1/60 in every case, e.g. 0.1 /
            // 6.
            r = rigidStep(r, a, 0.5f, frameTime / steps);
            p = pointStep(p, a, 0.5f, frameTime / steps);
        }
        // One manager step of the whole frame must land on the replica exactly, which shows it
        // splits into the listed sub-steps.
        physics()->step(frameTime);
        EXPECT_EQ(rigid.t()->getPosition(), r.p);
        EXPECT_EQ(rigid.b()->getVelocity(), r.v);
        EXPECT_EQ(point.t()->getPosition(), p.p);
        EXPECT_EQ(point.b()->getVelocity(), p.v);
        // The force acted over the whole frame and is gone after it.
        EXPECT_EQ(rigid.b()->getNetForce(), Vec4());
        EXPECT_EQ(point.b()->getNetForce(), Vec4());
        get(rigid.entity)->murder();
        get(point.entity)->murder();
        // Removes the murdered entities before the next case builds its pair.
        cremateDeadObjects();
    }
}

TEST_F(BodiesTest, ADoorSwingsAsFarInTheSubStepsOfAFrameAsInOneStep) {
    // Swinging open about its -y hinge at 1.5 radians a second, for a
    // quarter of a second (fifteen sub-steps) and then for a whole one,
    // which ends at the quarter turn.
    Thing stepped = thing<DoorPhysics>("Stepped", Vec4(0, 1, 0), BV_DOOR);
    Thing whole = thing<DoorPhysics>("Whole", Vec4(5, 1, 0), -1);  // no volume: the manager leaves it alone
    for (Thing* th : {&stepped, &whole}) {
        DoorPhysics* door = checked_handle_cast<DoorPhysics>(th->body).lookup().get();
        // An inverse mass of 0 keeps gravity from moving the door, so only the swing changes it.
        door->setInverseMass(0.0f);
        door->setOpen(true);
        door->setAngularVelocity(Vec4(0, -1.5f, 0, 0));
    }
    DoorPhysics* a = checked_handle_cast<DoorPhysics>(stepped.body).lookup().get();
    DoorPhysics* b = checked_handle_cast<DoorPhysics>(whole.body).lookup().get();
    // After 0.25 s both have swung 0.375 rad; a further second would reach 1.875 rad, past pi/2,
    // so both stop at the quarter turn checked below.
    for (const double seconds : {0.25, 1.0}) {
        // The BV_DOOR door is advanced by the manager in sub-steps, the other by its own doFrame
        // in one step of the same length.
        physics()->step(seconds);
        b->doFrame(seconds);
        EXPECT_NEAR(a->getPrevAngle(), b->getPrevAngle(), 1e-5f) << seconds;
        const Quaternion qa = stepped.t()->getOrientation(), qb = whole.t()->getOrientation();
        // An absolute dot product near 1 means the same rotation, since q and -q turn alike.
        EXPECT_NEAR(std::fabs(qa.r * qb.r + qa.i * qb.i + qa.j * qb.j + qa.k * qb.k), 1.0f, 1e-6f) << seconds;
    }
    EXPECT_NEAR(a->getPrevAngle(), 1.5707964f, 1e-6f);
}

TEST_F(BodiesTest, SpinTurnsAboutTheAxisAndKeepsTheOrientationUnit) {
    Thing th = thing<RigidBody>("Spinner", Vec4(0, 1, 0));
    // +20 cancels gravity, so the spinner stays off the ground while it turns.
    th.b()->setAcceleration(Vec4(0, 20, 0, 0));
    th.rigid()->setAngularVelocity(Vec4(0, 1, 0, 0));
    frame(level);
    Quaternion q = th.t()->getOrientation();
    // At 1 rad/s, twice the half-angle atan2(j, r) after one frame is about kFrame.
    EXPECT_NEAR(2.0 * std::atan2(q.j, q.r), kFrame, 1e-4);  // about t radians per step
    for (int i = 0; i < 2000; ++i)
        frame(level);
    q = th.t()->getOrientation();
    // After 2000 compounded turns the quaternion must still be unit and have no x or z part.
    EXPECT_NEAR(q.r * q.r + q.i * q.i + q.j * q.j + q.k * q.k, 1.0, 1e-5);
    EXPECT_NEAR(q.i, 0.0, 1e-6);
    EXPECT_NEAR(q.k, 0.0, 1e-6);
}

TEST_F(BodiesTest, MassesAndMomentsMustBePositive) {
    Thing th = thing<RigidBody>("Body", Vec4(0, 1, 0));
    RigidBody* b = th.rigid();
    frametest::LogLines log;
    b->setMass(4.0f);
    EXPECT_EQ(b->getInverseMass(), 0.25f);
    EXPECT_EQ(b->getMass(), 4.0f);
    for (float bad : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()}) {
        b->setMass(bad);
        // 0, -2 and NaN are each refused, keeping the inverse at 0.25, with one mass warning
        // apiece.
        EXPECT_EQ(b->getInverseMass(), 0.25f) << bad;
    }
    EXPECT_EQ(log.count("mass", Logger_::I_WARNING), 3u);
    b->setInverseMass(0.0f);  // immovable
    // An inverse of 0 means immovable and reads back as infinite mass.
    EXPECT_EQ(b->getMass(), std::numeric_limits<float>::infinity());

    b->setInertiaTensor(Vec4(2, 4, 8, 0));
    Matrix4 inv = b->getInverseInertia();
    // Diagonal moments (2, 4, 8) give the inverses 0.5, 0.25 and 0.125; the w entry is 1.
    EXPECT_EQ(inv[0][0], 0.5f);
    EXPECT_EQ(inv[1][1], 0.25f);
    EXPECT_EQ(inv[2][2], 0.125f);
    EXPECT_EQ(inv[3][3], 1.0f);
    b->setInertiaTensor(Vec4(2, 0, 8, 0));
    // The zero y moment is refused: its inverse stays 0.25 and one inertia warning is logged.
    EXPECT_EQ(b->getInverseInertia()[1][1], 0.25f);
    EXPECT_EQ(log.count("inertia", Logger_::I_WARNING), 1u);
}

TEST_F(BodiesTest, ForcesAtPointsAddTorqueAndAccumulatorsClear) {
    Thing th = thing<RigidBody>("Body", Vec4(0, 0, 0));
    RigidBody* b = th.rigid();
    // Called again whenever the position changes before a force is applied at a point.
    b->calculateMatrices();
    b->addForce(Vec4(0, 0, 1, 0), Vec4(1, 0, 0, 1));
    EXPECT_EQ(b->getNetForce(), Vec4(0, 0, 1, 0));
    // Torque is lever cross force: (1, 0, 0) x (0, 0, 1) = (0, -1, 0).
    EXPECT_EQ(b->getNetTorque(), Vec4(0, -1, 0, 0));
    b->addForce(Vec4(0, 0, 1, 0));
    // A force with no point adds to the net force, now (0, 0, 2).
    EXPECT_EQ(b->getNetForce(), Vec4(0, 0, 2, 0));
    b->clearAccumulator();
    EXPECT_EQ(b->getNetForce(), Vec4());
    EXPECT_EQ(b->getNetTorque(), Vec4());

    // Away from the origin, point.w decides whether the position is added.
    th.t()->setPosition(Vec4(5, 0, 0, 1));
    b->calculateMatrices();
    b->addForce(Vec4(0, 0, 1, 0), Vec4(1, 0, 0, 1));
    // With w = 1 the point is taken in the body's frame, so the lever stays (1, 0, 0) at x = 5 and
    // the torque is (0, -1, 0) again.
    EXPECT_EQ(b->getNetTorque(), Vec4(0, -1, 0, 0));
    b->clearAccumulator();
    b->addForce(Vec4(0, 0, 1, 0), Vec4(1, 0, 0, 0));
    // With w = 0 the point is in world space: lever (1, 0, 0) - (5, 0, 0) = (-4, 0, 0), and (-4,
    // 0, 0) x (0, 0, 1) = (0, 4, 0).
    EXPECT_EQ(b->getNetTorque(), Vec4(0, 4, 0, 0));

    // A quarter turn about y.
    const float h = std::sqrt(0.5f);
    // r = cos 45 degrees and j = sin 45 degrees: a turn of 90 degrees about y.
    th.t()->setOrientation(Quaternion(h, 0, h, 0));
    b->calculateTransformation();
    Matrix4 m = b->getTransform();
    // For 90 degrees about y the sine sits at [0][2] as +1 and at [2][0] as -1; [0][3] holds the x
    // translation of 5.
    EXPECT_NEAR(m[0][2], 1.0f, 1e-6);
    EXPECT_NEAR(m[1][1], 1.0f, 1e-6);
    EXPECT_NEAR(m[2][0], -1.0f, 1e-6);
    EXPECT_EQ(m[0][3], 5.0f);
}

TEST_F(BodiesTest, IntegrateRunsTheMostDerivedStep) {
    Thing point = thing<PhysicsComponent>("Point", Vec4(0, 10, 0));
    Thing rigid = thing<RigidBody>("Rigid", Vec4(0, 10, 0));
    for (Thing* th : {&point, &rigid}) {
        th->b()->setVelocity(Vec4(0, -2, 0, 0));
        // integrate is called without the manager, so no gravity is added: with v = -2 over 0.5 s
        // both end at 10 - 1 = 9.
        th->b()->integrate(0.5);
    }
    EXPECT_EQ(point.t()->getPosition().y, 9.0f);  // old velocity
    EXPECT_EQ(rigid.t()->getPosition().y, 9.0f);  // new velocity, no force: the same
    point.b()->addForce(Vec4(0, -4, 0, 0));
    rigid.b()->addForce(Vec4(0, -4, 0, 0));
    point.b()->integrate(0.5);
    rigid.b()->integrate(0.5);
    // The point mass moves with its old velocity, -2, to 8; only then does its velocity become -4.
    EXPECT_EQ(point.t()->getPosition().y, 8.0f);
    // The rigid body first makes v = -2 + (-4)(0.5) = -4, then moves 2 to 7.
    EXPECT_EQ(rigid.t()->getPosition().y, 7.0f);
}

TEST_F(BodiesTest, ShadowBodiesGoToTheCurrentPlayer) {
    Thing player = thing<PlayerPhysics>("Player", Vec4(0, 0, 0), BV_PLAYER);
    Thing shadow = thing<RigidBody>("Shadow", Vec4(0, 0, 0), BV_SHADOW);
    PlayerPhysics* p = checked_handle_cast<PlayerPhysics>(player.body).lookup().get();
    ASSERT_NE(p, nullptr);
    // The player's body made itself the current player when it loaded; with
    // no current player no body receives shadows.
    EXPECT_EQ(physics()->getCurrentPlayer(), p->getTypedHandle());
    physics()->setPlayer(Handle<PlayerPhysics>());
    frame(level);
    // With no current player, the step hands shadows to nobody.
    EXPECT_TRUE(p->getShadowList().empty());
    physics()->setPlayer(p->getTypedHandle());
    frame(level);
    ASSERT_EQ(p->getShadowList().size(), 1u);
    // The one BV_SHADOW body is the entry.
    EXPECT_EQ(p->getShadowList()[0], shadow.body);
    frame(level);  // this step's shadows only: the list does not grow
    EXPECT_EQ(p->getShadowList().size(), 1u);
    EXPECT_EQ(p->getInverseInertiaWorld()[0][0], 0.0f);
}

TEST_F(BodiesTest, ScriptsReachTheBodiesThroughReflection) {
    Thing th = thing<RigidBody>("Body", Vec4(0, 5, 0));
    RigidBody* b = th.rigid();
    // A bound call succeeds and passes the Vec4 through with its w of 5; the property setter below
    // keeps a w of 7 as well.
    EXPECT_TRUE(b->bind(str("setVelocity"))->call(Vec4(1, 2, 3, 5)).code.succeeded());
    EXPECT_EQ(b->getVelocity(), Vec4(1, 2, 3, 5));
    EXPECT_TRUE(b->setPropertyValue(str("acceleration"), Variant(Vec4(0, 1, 0, 7))).succeeded());
    EXPECT_EQ(b->getAcceleration(), Vec4(0, 1, 0, 7));
    // The mass property takes a double and stores its inverse, 0.5; reading it back gives the
    // double 2.0.
    EXPECT_TRUE(b->setPropertyValue(str("mass"), Variant(2.0)).succeeded());
    EXPECT_EQ(b->getInverseMass(), 0.5f);
    ErrorReturn<Variant> mass = b->getPropertyValue(str("mass"));
    ASSERT_TRUE(mass.code.succeeded());
    EXPECT_DOUBLE_EQ(mass.value.get<double>().value, 2.0);
    EXPECT_TRUE(b->setPropertyValue(str("angularVelocity"), Variant(Vec4(0, 1, 0, 0))).succeeded());
    EXPECT_EQ(b->getAngularVelocity(), Vec4(0, 1, 0, 0));

    // Wrong argument count and a handle of the wrong class are refused.
    EXPECT_FALSE(b->bind(str("setRadius"))->call().code.succeeded());
    PhysicsManager* manager = physics();
    // The entity's handle is not a PlayerPhysics, so the call fails and no current player is set.
    EXPECT_FALSE(manager->bind(str("setPlayer"))->call(up(th.entity)).code.succeeded());
    EXPECT_FALSE(manager->getCurrentPlayer().isValid());
}

TEST_F(BodiesTest, ScriptSettersRefuseNonFiniteAndOutOfRangeValuesAndKeepTheOldOnes) {
    Thing th = thing<RigidBody>("Body", Vec4(0, 5, 0));
    RigidBody* b = th.rigid();
    b->setVelocity(Vec4(1, 2, 3, 0));
    b->setInverseMass(0.5f);
    b->setDamping(0.5f);
    b->addForce(Vec4(0, 1, 0, 0));
    // Serialises every value a bad setter could touch, inverse inertia and orientation included,
    // so one comparison catches any change.
    const auto state = [&] {
        std::ostringstream out;
        out << b->getVelocity() << b->getAcceleration() << b->getNetForce() << b->getInverseMass() << ' '
            << b->getDamping() << ' ' << b->getRadius() << ' ' << b->getRestitution() << b->getAngularVelocity()
            << b->getAngularDamping() << b->getNetTorque() << b->getInverseInertia()[0][0]
            << th.t()->getOrientation().r;
        return out.str();
    };
    const std::string before = state();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    struct Bad {
        const char* setter;
        Variant value;
    } bad[] = {
        {"setInverseMass", Variant(inf)},
        {"setInverseMass", Variant(-1.0)},
        {"setMass", Variant(1e-45)},  // its inverse overflows
        {"setMass", Variant(inf)},
        {"setDamping", Variant(-1.0)},
        {"setDamping", Variant(2.0)},
        {"setDamping", Variant(nan)},
        {"setAngularDamping", Variant(-1.0)},
        {"setRestitution", Variant(nan)},
        {"setRestitution", Variant(1.5)},
        {"setRadius", Variant(-inf)},
        {"setVelocity", Variant(Vec4(fnan, 0, 0, 0))},
        {"setAcceleration", Variant(Vec4(0, 0, 0, std::numeric_limits<float>::infinity()))},
        {"addTorque", Variant(Vec4(0, fnan, 0, 0))},
        {"setAngularVelocity", Variant(Vec4(0, 0, fnan, 0))},
        {"setInertiaTensor", Variant(Vec4(1e-45f, 1, 1, 0))},
        {"setDirection", Variant(Quaternion(0, 0, 0, 0))},
    };
    for (const Bad& c : bad) {
        frametest::LogLines log;
        // The call itself reports success: the refusal shows only as the unchanged state and
        // exactly one warning naming the body path and the setter.
        EXPECT_TRUE(b->bind(str(c.setter))->call(c.value).code.succeeded()) << c.setter;
        EXPECT_EQ(state(), before) << c.setter;
        EXPECT_EQ(log.count("Body/physics: " + std::string(c.setter), Logger_::I_WARNING), 1u) << c.setter;
    }
    {
        frametest::LogLines log;
        // Direct C++ calls are guarded too: the three-float setVelocity and addForce with and
        // without a point give three refusals.
        b->setVelocity(fnan, 0.0f, 0.0f);
        EXPECT_TRUE(b->bind(str("addForce"))->call(Vec4(0, 0, fnan, 0), Vec4(1, 0, 0, 1)).code.succeeded());
        b->addForce(Vec4(fnan, 0, 0, 0));
        EXPECT_EQ(state(), before);
        EXPECT_EQ(log.count("refused", Logger_::I_WARNING), 3u);
    }
    // The ends of the ranges are values like any other.
    b->setDamping(0.0f);
    b->setRestitution(0.0f);
    b->setAngularDamping(1.0f);
    // 0 damping, 0 restitution and 1 angular damping are accepted, so the ends of the ranges lie
    // inside them.
    EXPECT_EQ(b->getDamping(), 0.0f);
    EXPECT_EQ(b->getRestitution(), 0.0f);

    // The special bodies' numbers too.
    Thing door = thing<DoorPhysics>("Door", Vec4(0, 0, 0));
    Thing bullet = thing<BulletPhysics>("Bullet", Vec4(0, 5, 0));
    DoorPhysics* d = checked_handle_cast<DoorPhysics>(door.body).lookup().get();
    BulletPhysics* shot = checked_handle_cast<BulletPhysics>(bullet.body).lookup().get();
    d->setClosedAngle(0.5f);
    shot->setLifetime(2.0f);
    frametest::LogLines log;
    // NaN closed angle, pivot and lifetime are refused, keeping 0.5 and 2.0.
    d->setClosedAngle(fnan);
    d->setPivot(Vec4(0, fnan, 0, 0));
    shot->setLifetime(fnan);
    EXPECT_EQ(d->getClosedAngle(), 0.5f);
    EXPECT_EQ(shot->getLifetime(), 2.0f);
    EXPECT_EQ(log.count("refused", Logger_::I_WARNING), 3u);
}

TEST_F(BodiesTest, AForceOrTorqueThatWouldOverflowIsRefusedWithAWarningAndTheBodyStaysFinite) {
    // As a script pushes: by name, through the body's records.
    const auto call = [](PhysicsComponent* b, const char* member, auto... args) {
        // Pushing by name tests the guards that scripts reach; the call itself must still succeed.
        EXPECT_TRUE(b->bind(str(member))->call(args...).code.succeeded()) << member;
    };
    // Each push names its overflow; the point force, for one, gives a torque near 1e30 x 1e10 =
    // 1e40.
    const struct {
        const char* name;
        bool torque;  // only for bodies that turn
        std::function<void(PhysicsComponent*)> push;
    } pushes[] = {
        {"addTorque (0, 1e38, 0) four times: the sum overflows", true,
         [&](PhysicsComponent* b) {
             // 4 x 1e38 = 4e38 exceeds the float maximum of about 3.4e38, though each push alone
             // fits.
             for (int i = 0; i < 4; ++i)
                 call(b, "addTorque", Vec4(0, 1e38f, 0, 0));
         }},
        {"addTorque (0, 1e30, 0): the turn of a step overflows the orientation", true,
         [&](PhysicsComponent* b) { call(b, "addTorque", Vec4(0, 1e30f, 0, 0)); }},
        {"addForce (0, 0, 1e30) 1e10 from the middle: its torque overflows", true,
         [&](PhysicsComponent* b) { call(b, "addForce", Vec4(0, 0, 1e30f, 0), Vec4(1e10f, 0, 0, 0)); }},
        {"addForce (1e38, 0, 0) four times on an immovable body", false,
         [&](PhysicsComponent* b) {
             // The body is immovable, yet the summed force still overflows.
             b->setInverseMass(0.0f);
             for (int i = 0; i < 4; ++i)
                 b->addForce(Vec4(1e38f, 0, 0, 0));
         }},
        {"addForce (0, 3e38, 0) on a mass of 0.001: its acceleration overflows", false,
         [&](PhysicsComponent* b) {
             // 3e38 times an inverse mass of 1000 is 3e41, beyond float range.
             b->setMass(0.001f);
             b->addForce(Vec4(0, 3e38f, 0, 0));
         }},
    };
    const struct {
        const char* name;
        std::function<Thing()> make;
    } bodies[] = {
        {"a crate", [this] { return thing<RigidBody>("Pushed", Vec4(0, 5, 0)); }},
        {"a point mass", [this] { return thing<PhysicsComponent>("Pushed", Vec4(0, 5, 0)); }},
        {"a hinged door swinging open",
         [this] {
             Thing door = thing<DoorPhysics>("Pushed", Vec4(0, 1, 0), BV_DOOR);
             checked_handle_cast<DoorPhysics>(door.body).lookup()->setOpen(true);
             return door;
         }},
        {"a sliding door", [this] { return thing<SlidingDoorPhysics>("Pushed", Vec4(0, 1, 0)); }},
    };
    const auto finite = [](const Vec4& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
    };
    for (const auto& body : bodies) {
        for (const auto& push : pushes) {
            SCOPED_TRACE(std::string(body.name) + ": " + push.name);
            Thing th = body.make();
            // Torque pushes are skipped for bodies without rigid(); the body is removed so the
            // next case starts without it.
            if (push.torque && !th.rigid()) {
                get(th.entity)->murder();
                cremateDeadObjects();
                continue;
            }
            frametest::LogLines log;
            push.push(th.b());
            for (int i = 0; i < 10; ++i)
                frame(level);
            const Quaternion q = th.t()->getOrientation();
            EXPECT_TRUE(finite(th.t()->getPosition())) << th.t()->getPosition();
            EXPECT_TRUE(finite(th.b()->getVelocity())) << th.b()->getVelocity();
            EXPECT_NEAR(q.r * q.r + q.i * q.i + q.j * q.j + q.k * q.k, 1.0f, 1e-3f);
            const size_t warned = log.count("Pushed/physics: ", Logger_::I_WARNING);
            // Every message naming the body must be a refusal.
            EXPECT_EQ(log.count("Pushed/physics: "), log.count("refused"));
            // Said once or twice (the push, then the step), not every frame.
            EXPECT_LE(warned, 2u);
            // Doors are judged by their swing, which may not pass pi/2.
            if (DoorPhysics* door = checked_handle_cast<DoorPhysics>(th.body).lookup().get()) {
                // Its swing is bounded: a torque it can take carries it to
                // its stop at most.
                EXPECT_LE(std::fabs(door->getPrevAngle()), std::numbers::pi_v<float> / 2.0f);
            } else {
                // Every other body must have warned at least once.
                EXPECT_GE(warned, 1u);
                if (RigidBody* rigid = th.rigid()) {
                    EXPECT_TRUE(finite(rigid->getAngularVelocity())) << rigid->getAngularVelocity();
                    // Not turned at all: no step took the torque.
                    EXPECT_NEAR(std::fabs(q.r), 1.0f, 1e-6f);
                }
            }
            get(th.entity)->murder();
            cremateDeadObjects();
        }
    }
}

TEST_F(BodiesTest, RefusedValuesKeepATouchingBodyFinite) {
    // Once a NaN or infinite inverse mass or a negative damping got in, the
    // next contact spread NaN into the ordinary body beside it.
    for (const char* setter : {"setInverseMass", "setDamping"}) {
        Thing odd = thing<RigidBody>("Odd", Vec4(0, 5, 0));
        // 1.8 apart, matching the hand-made contact below with its penetration of 0.2 and contact
        // point at x = 0.9.
        Thing plain = thing<RigidBody>("Plain", Vec4(1.8f, 5, 0));
        frametest::LogLines log;
        odd.b()
            ->bind(str(setter))
            ->call(std::string(setter) == "setDamping" ? -1.0 : std::numeric_limits<double>::infinity());
        odd.b()->setVelocity(Vec4(1, 0, 0, 0));
        odd.b()->integrate(kFrame);
        RigidCollision* c = Collision::make<RigidCollision>();
        contacts.push_back(c);
        c->volumes[0] = plain.volume;
        c->volumes[1] = odd.volume;
        c->contactNormal = Vec4(1, 0, 0, 0);
        c->restitution = 1;
        c->penetration = 0.2f;
        c->contactPos = Vec4(0.9f, 5, 0, 1);
        // Resolved at once, outside any frame.
        c->resolve();
        for (const Thing* t : {&odd, &plain}) {
            const Vec4 p = t->t()->getPosition();
            const Vec4 v = t->b()->getVelocity();
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(v.x) && std::isfinite(v.y))
                << setter << " " << get(t->entity)->getName().toCString();
        }
        // Resolving separates the pair, pushing the plain body further along +x.
        EXPECT_GT(plain.t()->getPosition().x, 1.8f) << setter;
        get(odd.entity)->murder();
        get(plain.entity)->murder();
    }
}

}  // namespace
