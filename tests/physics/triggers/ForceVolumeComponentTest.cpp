/*
 * Tests the force volume. triggerForce arms it, and its next doFrame with a bodied volume among
 * its colliders captures that body in a projectile record. It pushes the body along the force
 * direction scaled by the magnitude and multiplies the body's damping. The damping is restored
 * once the body is slow in x and z, or its volume or the force volume dies. SetUp puts a fan and a
 * crate at the origin, with magnitude 10, damping multiplier 0.5 and crate damping 0.9.
 */
#include "support/SpecialBodiesTestSupport.h"

#include "physics/bodies/RigidBody.h"
#include "physics/triggers/ForceVolumeComponent.h"

#include <cmath>

using namespace bodytest;

namespace {

class ForceVolumeComponentTest : public SpecialBodiesTest {
protected:
    void SetUp() override {
        SpecialBodiesTest::SetUp();
        force = volume<ForceVolumeComponent>(entityAt("Fan", Vec4(0, 0, 0, 1)), BV_BOX);
        // Loading comes before the setters; it sets the volume type, the collision tests and the
        // force direction.
        f().onLoadComplete();
        f().setForceMagnitude(10.0f);
        f().setDampingMultiplier(0.5f);
        Handle<Entity> crate = entityAt("Crate", Vec4(0, 0, 0, 1));
        crateVolume = volume(crate, BV_BOX);
        crateBody = body<RigidBody>(crate);
        get(crateBody)->setDamping(0.9f);
    }

    ForceVolumeComponent& f() { return *get(force); }
    RigidBody& c() { return *get(crateBody); }

    // One update of the force volume with the crate inside or not.
    void update(bool inside) {
        if (inside)
            collide(force, crateVolume);
        f().doFrame();
    }

    Handle<ForceVolumeComponent> force;
    Handle<BoundingVolume> crateVolume;
    Handle<RigidBody> crateBody;
};

TEST_F(ForceVolumeComponentTest, NewVolumeAndLoading) {
    Handle<ForceVolumeComponent> fresh = add<ForceVolumeComponent>(make("Fresh"), "boundingVolume");
    ForceVolumeComponent& v = *get(fresh);
    // A new force volume has zero magnitude, a damping multiplier of 1, no spread or spin bound,
    // an identity orientation and no records.
    EXPECT_EQ(v.getForceMagnitude(), 0.0f);
    EXPECT_EQ(v.getDampingMultiplier(), 1.0f);
    EXPECT_EQ(v.getMaxForceOffset(), Vec4());
    EXPECT_EQ(v.getMaxAngularVelocity(), Vec4());
    EXPECT_EQ(v.getForceOrientation(), Quaternion(1, 0, 0, 0));
    EXPECT_TRUE(v.getProjectiles().empty());
    v.onLoadComplete();
    // Loading makes it a container that only tests collision against the player's volume type,
    // with lightToPlayer; every other type gets neverCollide.
    EXPECT_EQ(v.getVolumeType(), BV_CONTAINER);
    for (int other = 0; other < NUM_VOLUMES; ++other)
        EXPECT_TRUE(v.getCollisionTest(VolumeType(other)) ==
                    (other == BV_PLAYER ? &BoundingVolume::lightToPlayer : &BoundingVolume::neverCollide))
            << other;
    // With an identity orientation the direction is (1, 1, 1) normalised, about 0.577 on each
    // axis.
    const float third = 1.0f / std::sqrt(3.0f);
    EXPECT_NEAR(v.getForceDirection().x, third, 1e-6);
    EXPECT_NEAR(v.getForceDirection().y, third, 1e-6);
    EXPECT_NEAR(v.getForceDirection().z, third, 1e-6);
    EXPECT_EQ(v.getForceDirection().w, 0.0f);
    // A new orientation reaches the force only at the next load or draw.
    v.setForceOrientation(Quaternion(std::sqrt(0.5f), 0, std::sqrt(0.5f), 0));
    EXPECT_NEAR(v.getForceDirection().x, third, 1e-6);
}

TEST_F(ForceVolumeComponentTest, CapturesPushesWhileInsideAndRestoresDampingOnceSlow) {
    // The debug colour tracks the state: yellow while touched but unarmed, red when idle, green
    // after a capture.
    update(true);  // not armed: yellow while touched, nothing captured
    EXPECT_EQ(f().getForceDebugColor(), Vec4(1, 1, 0, 1));
    update(false);
    EXPECT_EQ(f().getForceDebugColor(), Vec4(1, 0, 0, 1));

    f().triggerForce();
    update(false);  // armed with nobody inside: stays armed
    EXPECT_TRUE(f().isArmed());
    EXPECT_TRUE(f().getProjectiles().empty());

    update(true);  // captured and pushed in the same update
    EXPECT_FALSE(f().isArmed());
    EXPECT_EQ(f().getForceDebugColor(), Vec4(0, 1, 0, 1));
    ASSERT_EQ(f().getProjectiles().size(), 1u);
    // The magnitude of 10 times each direction component 1/√3 gives about 5.774 on every axis.
    const float push = 10.0f / std::sqrt(3.0f);
    const Vec4 netForce = c().getNetForce();
    EXPECT_NEAR(netForce.x, push, 1e-5);
    EXPECT_NEAR(netForce.y, push, 1e-5);
    EXPECT_NEAR(netForce.z, push, 1e-5);
    EXPECT_EQ(netForce.w, 0.0f);
    EXPECT_EQ(c().getAngularVelocity(), Vec4());  // no spin without a bound
    // The crate's damping is 0.9 times the multiplier 0.5, which is 0.45.
    EXPECT_FLOAT_EQ(c().getDamping(), 0.45f);

    c().clearAccumulator();
    update(true);  // still inside: pushed again
    EXPECT_NEAR(c().getNetForce().x, push, 1e-5);

    c().clearAccumulator();
    // An x speed of 3 keeps the record and the lowered damping. The later velocity is small in x
    // and z, so it restores 0.9 and drops the record even with y at 5.
    c().setVelocity(Vec4(3, 0, 0, 0));
    update(false);  // left: no push, damping stays lowered while fast
    update(false);
    EXPECT_EQ(c().getNetForce(), Vec4());
    EXPECT_FLOAT_EQ(c().getDamping(), 0.45f);
    c().setVelocity(Vec4(0.05f, 5.0f, 0.05f, 0));  // y does not count
    update(false);
    EXPECT_FLOAT_EQ(c().getDamping(), 0.9f);
    EXPECT_TRUE(f().getProjectiles().empty());
}

// Each capture stores the damping it finds, so the second record holds 0.45; the damping is now
// 0.45 × 0.5 = 0.225.
TEST_F(ForceVolumeComponentTest, ArmingTwiceGivesTwoRecordsTheSecondWithTheLoweredDamping) {
    f().triggerForce();
    update(true);
    f().triggerForce();
    update(true);
    ASSERT_EQ(f().getProjectiles().size(), 2u);
    EXPECT_FLOAT_EQ(f().getProjectiles().front().originalDamping, 0.9f);
    EXPECT_FLOAT_EQ(f().getProjectiles().back().originalDamping, 0.45f);
    EXPECT_FLOAT_EQ(c().getDamping(), 0.225f);
}

TEST_F(ForceVolumeComponentTest, RandomSpreadAndSpinStayWithinTheirBounds) {
    // Each force component divided by 10 stays within its offset of 1/√3. Each spin component
    // divided by its bound lies in [0, 1).
    f().setMaxForceOffset(Vec4(0.5f, 0.25f, 0.1f, 0));
    f().setMaxAngularVelocity(Vec4(2, 3, 4, 0));
    for (int i = 0; i < 20; ++i) {
        f().triggerForce();
        update(true);
    }
    const float third = 1.0f / std::sqrt(3.0f);
    for (const ProjectileInfo& info : f().getProjectiles()) {
        EXPECT_LE(std::fabs(info.force.x / 10.0f - third), 0.5f);
        EXPECT_LE(std::fabs(info.force.y / 10.0f - third), 0.25f);
        EXPECT_LE(std::fabs(info.force.z / 10.0f - third), 0.1f);
        for (float v : {info.angularVelocity.x / 2, info.angularVelocity.y / 3, info.angularVelocity.z / 4}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LT(v, 1.0f);
        }
    }
    // The last record's spin is what the body turns at.
    EXPECT_EQ(c().getAngularVelocity(), f().getProjectiles().back().angularVelocity);
}

TEST_F(ForceVolumeComponentTest, APointMassIsPushedWithoutASpinAndBodylessVolumesAreSkipped) {
    Handle<Entity> ball = entityAt("Ball", Vec4(0, 0, 0, 1));
    Handle<BoundingVolume> ballVolume = volume(ball, BV_SPHERE);
    Handle<PhysicsComponent> ballBody = body<PhysicsComponent>(ball);
    // The ghost's entity has no body, so only the ball gets a record; its body still takes the
    // full push of 10/√3 in x.
    Handle<BoundingVolume> ghost = volume(entityAt("Ghost", Vec4(0, 0, 0, 1)), BV_BOX);
    f().setMaxAngularVelocity(Vec4(2, 2, 2, 0));
    f().triggerForce();
    collide(force, ballVolume);
    collide(force, ghost);
    f().doFrame();
    ASSERT_EQ(f().getProjectiles().size(), 1u);
    EXPECT_NEAR(get(ballBody)->getNetForce().x, 10.0f / std::sqrt(3.0f), 1e-5);
}

TEST_F(ForceVolumeComponentTest, BodiesGetTheirDampingBackWhenTheirVolumeOrTheForceVolumeGoes) {
    f().triggerForce();
    update(true);
    get(crateVolume)->murder();
    cremateDeadObjects();
    update(false);
    EXPECT_TRUE(f().getProjectiles().empty());
    EXPECT_FLOAT_EQ(c().getDamping(), 0.9f);

    // A new volume for the same body, then the force volume's entity dies.
    Handle<BoundingVolume> second = volume(checked_handle_cast<Entity>(get(crateBody)->getParent()), BV_BOX);
    ASSERT_TRUE(second.lookup());
    f().triggerForce();
    collide(force, second);
    f().doFrame();
    EXPECT_FLOAT_EQ(c().getDamping(), 0.45f);
    get(get(force)->getParent())->murder();
    cremateDeadObjects();
    EXPECT_FLOAT_EQ(c().getDamping(), 0.9f);
}

}  // namespace
