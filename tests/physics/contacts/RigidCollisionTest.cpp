/*
 * Drives RigidCollision::resolve and generateContactMatrices on hand-built contacts between test
 * bodies, then checks velocities and positions. The fixture's contact helper fills a collision
 * from two things' volumes and appends it to the fixture's contacts list. Each test then either
 * resolves that contact or builds its basis. Looping tests murder both entities at the end of each
 * pass, so every case starts from fresh bodies.
 */
#include "support/PhysicsTestSupport.h"

#include <cmath>
#include <limits>

using namespace physicstest;

namespace {

class RigidCollisionTest : public PhysicsTest {
protected:
    // A contact between two bodies, the first at x = 0, the second at x = 2.
    RigidCollision* contact(const Thing& a, const Thing& b, Vec4 normal, float restitution, float penetration) {
        // The contact point is fixed half way between the bodies' starting x positions. Only the
        // normal, restitution and depth vary per call.
        RigidCollision* c = Collision::make<RigidCollision>();
        c->volumes[0] = a.volume;
        c->volumes[1] = b.volume;
        c->contactNormal = normal;
        c->restitution = restitution;
        c->penetration = penetration;
        c->contactPos = Vec4(1, 0, 0, 1);
        contacts.push_back(c);
        return c;
    }
};

// Each row sets both inverse masses and velocities, resolves once, then checks velocities and x
// moves. A depth of 0.2 with inverse masses 1 and 1 moves A 0.1 along the normal and B 0.1 against
// it; with B's inverse mass at 0, A takes all 0.2. Restitution 1 swaps the equal bodies'
// velocities, while a closing speed of 0.08 leaves both at rest.
TEST_F(RigidCollisionTest, ContactCases) {
    struct Case {
        const char* name;
        int firstType;
        float m0, m1;
        Vec4 v0, v1;
        Vec4 normal;
        float restitution;
        float penetration;
        Vec4 expectV0, expectV1;
        float expectMove0, expectMove1;  // along x
    } cases[] = {
        {"elastic", BV_BOX, 1, 1, {-1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, 1, 0, {1, 0, 0, 0}, {-1, 0, 0, 0}, 0, 0},
        {"inelastic", BV_BOX, 1, 1, {-1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, 0, 0, {}, {}, 0, 0},
        {"slow contacts do not bounce",
         BV_BOX,
         1,
         1,
         {-0.04f, 0, 0, 0},
         {0.04f, 0, 0, 0},
         {1, 0, 0, 0},
         1,
         0,
         {},
         {},
         0,
         0},
        {"unnormalised normal",
         BV_BOX,
         1,
         1,
         {-1, 0, 0, 0},
         {1, 0, 0, 0},
         {3, 0, 0, 0},
         1,
         0,
         {1, 0, 0, 0},
         {-1, 0, 0, 0},
         0,
         0},
        {"penetration split evenly", BV_BOX, 1, 1, {}, {}, {1, 0, 0, 0}, 1, 0.2f, {}, {}, 0.1f, -0.1f},
        {"penetration onto the movable body", BV_BOX, 1, 0, {}, {}, {1, 0, 0, 0}, 1, 0.2f, {}, {}, 0.2f, 0},
        {"separating bodies keep their velocities",
         BV_BOX,
         1,
         1,
         {1, 0, 0, 0},
         {-1, 0, 0, 0},
         {1, 0, 0, 0},
         1,
         0.2f,
         {1, 0, 0, 0},
         {-1, 0, 0, 0},
         0.1f,
         -0.1f},
        {"the player slides along a wall",
         BV_PLAYER,
         1,
         0,
         {-2, 0, 3, 0},
         {},
         {1, 0, 0, 0},
         1,
         0,
         {0, 0, 3, 0},
         {},
         0,
         0},
        {"zero normal", BV_BOX, 1, 1, {-1, 0, 0, 0}, {1, 0, 0, 0}, {}, 1, 0.5f, {-1, 0, 0, 0}, {1, 0, 0, 0}, 0, 0},
        {"two immovable bodies",
         BV_BOX,
         0,
         0,
         {-1, 0, 0, 0},
         {1, 0, 0, 0},
         {1, 0, 0, 0},
         1,
         0.3f,
         {-1, 0, 0, 0},
         {1, 0, 0, 0},
         0,
         0},
    };
    for (const Case& c : cases) {
        Thing a = thing("A", Vec4(0, 5, 0), c.firstType);
        // B is always a wall and only A's type varies. The player row checks that the normal part
        // (-2) is removed and the sliding part (3) kept, with no bounce despite restitution 1.
        Thing b = thing("B", Vec4(2, 5, 0), BV_WALL);
        // An inverse mass of 0 makes a body immovable. The last row shows two such bodies keep
        // both velocity and position.
        a.b()->setInverseMass(c.m0);
        b.b()->setInverseMass(c.m1);
        a.b()->setVelocity(c.v0);
        b.b()->setVelocity(c.v1);
        contact(a, b, c.normal, c.restitution, c.penetration)->resolve();
        EXPECT_EQ(a.b()->getVelocity(), c.expectV0) << c.name;
        EXPECT_EQ(b.b()->getVelocity(), c.expectV1) << c.name;
        EXPECT_NEAR(a.t()->getPosition().x, c.expectMove0, 1e-6) << c.name;
        // B starts at x = 2, so its expected position is 2 plus its move.
        EXPECT_NEAR(b.t()->getPosition().x, 2.0f + c.expectMove1, 1e-6) << c.name;
        get(a.entity)->murder();
        get(b.entity)->murder();
    }
}

TEST_F(RigidCollisionTest, TheContactBasisFollowsTheNormal) {
    Thing a = thing("A", Vec4(0, 5, 0));
    Thing b = thing("B", Vec4(2, 5, 0));
    RigidCollision* c = contact(a, b, Vec4(1, 0, 0, 0), 1, 0);
    // With the normal along x, the contact basis is the identity.
    c->generateContactMatrices();
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(c->contactToWorld[r][k], r == k ? 1.0f : 0.0f);
    c->contactNormal = Vec4(0, 1, 0, 0);
    c->generateContactMatrices();
    // A normal along y gives x as the second column and -z as the third. Flipping the normal flips
    // the third column to +z.
    EXPECT_EQ(c->contactToWorld.getColumn(1), Vec4(1, 0, 0, 0));
    EXPECT_EQ(c->contactToWorld.getColumn(2), Vec4(0, 0, -1, 0));
    c->contactNormal = Vec4(0, -1, 0, 0);  // the auxiliary axis becomes x
    c->generateContactMatrices();
    EXPECT_EQ(c->contactToWorld.getColumn(1), Vec4(1, 0, 0, 0));
    EXPECT_EQ(c->contactToWorld.getColumn(2), Vec4(0, 0, 1, 0));
}

TEST_F(RigidCollisionTest, LastFrameAccelerationIsNotBouncedBack) {
    // A body resting on the floor after a gravity step: what gravity added
    // along the normal is taken out before restitution.
    Thing a = thing("A", Vec4(0, 0.5f, 0));
    Thing floor = thing("Floor", Vec4(0, -0.5f, 0), BV_WALL);
    floor.b()->setInverseMass(0);
    a.b()->setVelocity(Vec4(0, -1, 0, 0));
    a.b()->setAcceleration(Vec4(0, -2, 0, 0));
    a.b()->integrate(0.5);  // velocity -2, of which -1 from this step's acceleration
    ASSERT_EQ(a.b()->getAccLastFrame(), Vec4(0, -1, 0, 0));
    // Restitution 1 would send back the full closing speed of 2. The resolver first removes the -1
    // that gravity added this step, leaving 1 to bounce.
    contact(a, floor, Vec4(0, 1, 0, 0), 1, 0)->resolve();
    EXPECT_NEAR(a.b()->getVelocity().y, 1.0f, 1e-6);  // not 2
}

TEST_F(RigidCollisionTest, AContactWithANonFiniteNormalOrDepthIsDroppedAndTheBodiesStayFinite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        Vec4 normal;
        float penetration;
    } cases[] = {{{1, 0, 0, 0}, nan}, {{1, 0, 0, 0}, inf}, {{nan, 0, 0, 0}, 0.2f}};
    for (const Case& k : cases) {
        Thing a = thing("A", Vec4(0, 0, 0));
        Thing b = thing("B", Vec4(2, 0, 0));
        a.b()->setVelocity(Vec4(-1, 0, 0, 0));
        b.b()->setVelocity(Vec4(1, 0, 0, 0));
        // Declared inside the loop, so each count covers only this case's resolve. Each dropped
        // contact logs exactly one warning naming both entities.
        frametest::LogLines log;
        contact(a, b, k.normal, 1, k.penetration)->resolve();
        // Neither the depth nor any impulse is applied: positions and velocities stay exactly as
        // set.
        EXPECT_EQ(a.t()->getPosition(), Vec4(0, 0, 0, 1));
        EXPECT_EQ(b.t()->getPosition(), Vec4(2, 0, 0, 1));
        EXPECT_EQ(a.b()->getVelocity(), Vec4(-1, 0, 0, 0));
        EXPECT_EQ(b.b()->getVelocity(), Vec4(1, 0, 0, 0));
        EXPECT_EQ(log.count("Contact between A and B dropped", Logger_::I_WARNING), 1u);
        get(a.entity)->murder();
        get(b.entity)->murder();
    }
}

}  // namespace
