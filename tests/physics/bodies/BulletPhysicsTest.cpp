/*
 * Tests bullet and wall bodies, the level's physics step, and a ForceTest component's key
 * handling. The fixture's bullet helper gives a BulletPhysics body a lifetime and a unit +x
 * velocity. That way, a bullet's x position after k steps equals k times the step. Bullets are
 * stepped either directly through doFrame or through the PhysicsManager. The tests check that a
 * bullet is marked dying once its time runs out and that cremateDeadObjects removes it.
 * keyHandlers counts post-office listeners, so the tests can see ForceTest subscribe on load and
 * withdraw when it dies.
 */
#include "support/SpecialBodiesTestSupport.h"

#include "core/message/MessageType.h"
#include "core/message/PostOffice.h"
#include "physics/bodies/BulletPhysics.h"
#include "physics/bodies/ForceTest.h"
#include "physics/bodies/PhysicsManager.h"
#include "physics/bodies/WallPhysics.h"

using namespace bodytest;

namespace {

class BulletPhysicsTest : public SpecialBodiesTest {
protected:
    Handle<BulletPhysics> bullet(Handle<Entity> e, float lifetime) {
        Handle<BulletPhysics> b = body<BulletPhysics>(e);
        get(b)->setLifetime(lifetime);
        get(b)->setVelocity(Vec4(1, 0, 0, 0));
        return b;
    }
};

TEST_F(BulletPhysicsTest, ExpiresOnTheStepThatUsesUpItsLifetimeWithoutMoving) {
    struct Case {
        float lifetime;
        double step;
        int survivingSteps;
    };
    // Lifetime 0.5 with step 0.25 survives one step at x 0.25, and the second step uses up the
    // last 0.25. Lifetime 0.25 with step 0.1 survives two steps at x 0.2. Lifetime zero dies on
    // the first step, still at x 0.
    for (const Case& c : {Case{0.5f, 0.25, 1}, Case{0.25f, 0.1, 2}, Case{0.0f, 0.1, 0}}) {
        Handle<Entity> e = entityAt("Bullet", Vec4(0, 1, 0, 1));
        Handle<BulletPhysics> b = bullet(e, c.lifetime);
        for (int i = 0; i < c.survivingSteps; ++i) {
            get(b)->doFrame(Seconds(c.step));
            EXPECT_FALSE(get(e)->isDying()) << c.lifetime << " step " << i;
        }
        const float x = position(e).x;
        EXPECT_NEAR(x, c.survivingSteps * c.step, 1e-6);
        get(b)->doFrame(Seconds(c.step));
        EXPECT_TRUE(get(e)->isDying()) << c.lifetime;
        EXPECT_EQ(position(e).x, x) << "an expiring bullet does not move";
        get(b)->doFrame(Seconds(c.step));  // a second murder does nothing
        cremateDeadObjects();
        // Once cremated, the entity handle no longer resolves to anything.
        EXPECT_FALSE(e.lookup());
    }
}

TEST_F(BulletPhysicsTest, ABulletBelowTheGroundIsRemovedWithTimeLeft) {
    Handle<Entity> e = entityAt("Bullet", Vec4(0, -0.1f, 0, 1));
    Handle<BulletPhysics> b = bullet(e, 5.0f);
    get(b)->doFrame(Seconds(0.1));
    EXPECT_TRUE(get(e)->isDying());
    // The bullet starts below ground at y -0.1 and dies on its first step. Its lifetime is still
    // reduced by that step, from 5.0 to 4.9.
    EXPECT_FLOAT_EQ(get(b)->getLifetime(), 4.9f);
}

TEST_F(BulletPhysicsTest, WallCachesItsTransform) {
    Handle<Entity> e = entityAt("Wall", Vec4(0, 0, 0, 1));
    Handle<WallPhysics> w = add<WallPhysics>(e, "physics");
    // The transform handle stays invalid until onLoadComplete fills it in.
    EXPECT_FALSE(get(w)->getTransformComponent().isValid());
    get(w)->onLoadComplete();
    EXPECT_EQ(get(w)->getTransformComponent(), get(e)->getComponentAs<TransformComponent>(str("transform")));
}

TEST_F(BulletPhysicsTest, TheLevelsPhysicsStepDrivesBulletsButNeverWalls) {
    PhysicsManager* physics =
        checked_handle_cast<PhysicsManager>(get(level)->getManager(str("physics"))).lookup().get();
    ASSERT_NE(physics, nullptr);
    Handle<Entity> shot = entityAt("Bullet", Vec4(0, 5, 0, 1));
    volume(shot, BV_BULLET);
    Handle<BulletPhysics> b = bullet(shot, 0.5f);
    get(b)->setInverseMass(0.0f);  // no drop under gravity
    Handle<Entity> wallEntity = entityAt("Wall", Vec4(0, 0, 0, 1));
    volume(wallEntity, BV_WALL);
    Handle<WallPhysics> wall = body<WallPhysics>(wallEntity);
    get(wall)->setVelocity(Vec4(1, 0, 0, 0));

    // Each step takes 0.25 of the 0.5 lifetime. The first step moves the bullet to x 0.25, and the
    // second kills it there. Stepping leaves the wall's position, velocity and net force
    // untouched.
    physics->step(Seconds(0.25));
    EXPECT_FALSE(get(shot)->isDying());
    EXPECT_FLOAT_EQ(position(shot).x, 0.25f);
    physics->step(Seconds(0.25));
    EXPECT_TRUE(get(shot)->isDying());
    EXPECT_FLOAT_EQ(position(shot).x, 0.25f);
    EXPECT_EQ(position(wallEntity), Vec4(0, 0, 0, 1));
    EXPECT_EQ(get(wall)->getVelocity(), Vec4(1, 0, 0, 0));
    EXPECT_EQ(get(wall)->getNetForce(), Vec4());
}

// Sums the handlers listed under the key-down and key-up message types only; other message types
// are ignored.
size_t keyHandlers() {
    size_t n = 0;
    for (const auto& [type, handlers] : PostOffice().getListeners())
        if (type.get() == &KeyDownMessage || type.get() == &KeyUpMessage)
            n += handlers.size();
    return n;
}

TEST_F(BulletPhysicsTest, ForceTestRecordsHeldKeysAndLeavesThePostOfficeWhenItDies) {
    const size_t before = keyHandlers();
    Handle<Entity> e = entityAt("Bench", Vec4(0, 0, 0, 1));
    Handle<BulletPhysics> b = body<BulletPhysics>(e);
    Handle<ForceTest> bench = add<ForceTest>(e, "dummy");
    get(bench)->onLoadComplete();
    // Loading the ForceTest adds exactly two key handlers.
    EXPECT_EQ(keyHandlers(), before + 2);

    KeyDownMessage.call(int64_t('W'));
    KeyDownMessage.call(int64_t('S'));
    // 'X' is sent as well; the loop below shows it holds none of the four sideways directions.
    KeyDownMessage.call(int64_t('X'));
    EXPECT_TRUE(get(bench)->isKeyHeld(ForceTest::UP));
    EXPECT_TRUE(get(bench)->isKeyHeld(ForceTest::DOWN));
    // Releasing W clears UP only, while DOWN stays held.
    KeyUpMessage.call(int64_t('W'));
    EXPECT_FALSE(get(bench)->isKeyHeld(ForceTest::UP));
    EXPECT_TRUE(get(bench)->isKeyHeld(ForceTest::DOWN));
    for (int d : {ForceTest::LEFT, ForceTest::RIGHT, ForceTest::STRAFE_LEFT, ForceTest::STRAFE_RIGHT})
        EXPECT_FALSE(get(bench)->isKeyHeld(d));
    get(bench)->doFrame();

    get(e)->murder();
    cremateDeadObjects();
    // At most `before`: a withdrawal also drops handlers that earlier tests in
    // this process left behind with receivers already gone.
    EXPECT_LE(keyHandlers(), before);
    KeyDownMessage.call(int64_t('W'));  // reaches nobody dead
    (void)b;
}

}  // namespace
