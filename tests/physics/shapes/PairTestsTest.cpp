/*
 * Exercises the shape-pair tests behind BoundingVolume's collision table, together with the
 * segment, point and light queries built on them. The fixture's test looks up the receiver's table
 * entry for the other's volume type and calls it with the other's handle and the fixture's
 * contacts list. A true result means the shapes touch; any contact built is appended to that list.
 * Things come from thing(), or from thing<void>() for entities without a body, and loops murder
 * them between iterations.
 */
#include "support/PhysicsTestSupport.h"

#include "physics/shapes/PairTests.h"
#include "physics/triggers/ForceVolumeComponent.h"
#include "reflected/PhysicsTestClasses.h"

#include <cmath>
#include <tuple>

// The case tables below leave the fields of cases without a contact out.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace physicstest;

namespace {

class PairTestsTest : public PhysicsTest {
protected:
    // Runs the receiver's collision-table entry for the other's type.
    bool test(const Thing& receiver, const Thing& other) {
        BoundingVolume* v = receiver.v();
        // getCollisionTest returns a pointer to a member function, so ->* calls it on the
        // receiver. The other volume is passed as a handle, unlike testPair below, which takes the
        // volume itself.
        return (v->*(v->getCollisionTest(other.v()->getVolumeType())))(other.volume, contacts);
    }
};

const float kHalf = std::sqrt(0.5f);
// Both components are sqrt(0.5). The tests use this as a quarter turn about y: a 4-long local x
// extent ends up along world z, and a local z extent along world x.
const Quaternion kQuarterTurnY(kHalf, 0.0f, kHalf, 0.0f);

// Spheres use half of hitBox.x as their radius, and boxes use half of each component. Spheres of
// radius 1 at 0 and 1.5 overlap by 2 - 1.5 = 0.5, with the point at x = 1. The normal points from
// volumes[1] towards volumes[0]. Unit boxes 0.9 apart overlap by 0.1, with the point at 0.4. Rows
// that miss or make no contact leave the remaining fields zero.
TEST_F(PairTestsTest, ShapePairs) {
    struct Shape {
        int type;
        Vec4 pos;
        Vec4 hitBox;
        Quaternion orientation;
    };
    struct Case {
        const char* name;
        Shape receiver, other;
        bool hit;
        bool contact;
        bool receiverFirst;  // whose volume is volumes[0]
        float penetration;
        Vec4 normal, point;
    } cases[] = {
        {"spheres exactly touching do not collide (strict)",
         {BV_SPHERE, {0, 0, 0}, {2, 0, 0, 0}},
         {BV_SPHERE, {2, 0, 0}, {2, 0, 0, 0}},
         false},
        {"overlapping spheres",
         {BV_SPHERE, {0, 0, 0}, {2, 0, 0, 0}},
         {BV_SPHERE, {1.5f, 0, 0}, {2, 0, 0, 0}},
         true,
         true,
         true,
         0.5f,
         {-1, 0, 0, 0},
         {1, 0, 0, 1}},
        {"sphere exactly one radius from a box face touches (non-strict)",
         {BV_SPHERE, {2, 0, 0}, {2, 0, 0, 0}},
         {BV_BOX, {0, 0, 0}, {2, 2, 2, 0}},
         true,
         true,
         true,
         0.0f,
         {1, 0, 0, 0},
         {1, 0, 0, 1}},
        {"sphere against a turned box: normal back through the rotation",
         {BV_SPHERE, {0, 0, 2.5f}, {2, 0, 0, 0}},
         {BV_BOX, {0, 0, 0}, {4, 2, 2, 0}, kQuarterTurnY},
         true,
         true,
         true,
         0.5f,
         {0, 0, 1, 0},
         {0, 0, 2, 1}},
        {"the same sphere misses the unturned box",
         {BV_SPHERE, {0, 0, 2.5f}, {2, 0, 0, 0}},
         {BV_BOX, {0, 0, 0}, {4, 2, 2, 0}},
         false},
        {"a box runs the sphere's test: the sphere is the first volume",
         {BV_WALL, {0, 0, 0}, {2, 2, 2, 0}},
         {BV_SPHERE, {1.5f, 0, 0}, {2, 0, 0, 0}},
         true,
         true,
         false,
         0.5f,
         {1, 0, 0, 0},
         {1, 0, 0, 1}},
        {"sphere centre inside a box: zero normal, full radius",
         {BV_SPHERE, {0.2f, 0, 0}, {2, 0, 0, 0}},
         {BV_BOX, {0, 0, 0}, {2, 2, 2, 0}},
         true,
         true,
         true,
         1.0f,
         {0, 0, 0, 0},
         {0.2f, 0, 0, 1}},
        {"unit boxes 0.9 apart",
         {BV_BOX, {0, 0, 0}, {1, 1, 1, 0}},
         {BV_BOX, {0.9f, 0, 0}, {1, 1, 1, 0}},
         true,
         true,
         true,
         0.1f,
         {-1, 0, 0, 0},
         {0.4f, 0, 0, 1}},
        {"unit boxes 1.1 apart", {BV_BOX, {0, 0, 0}, {1, 1, 1, 0}}, {BV_BOX, {1.1f, 0, 0}, {1, 1, 1, 0}}, false},
        {"boxes whose faces just touch",
         {BV_BOX, {0, 0, 0}, {1, 1, 1, 0}},
         {BV_DOOR, {0, 1, 0}, {1, 1, 1, 0}},
         true,
         true,
         true,
         0.0f,
         {0, -1, 0, 0},
         {0, 0.5f, 0, 1}},
        {"a small box inside a big one: the big one builds the contact",
         {BV_BOX, {0.5f, 0, 0}, {1, 1, 1, 0}},
         {BV_WALL, {0, 0, 0}, {4, 4, 4, 0}},
         true,
         true,
         false,
         2.0f,
         {-1, 0, 0, 0},
         {0.5f - 1.0f / 6.0f, 0, 0, 1}},
        {"a turned box overlapping on a turned face axis",
         {BV_BOX, {0, 0, 0}, {2, 1, 1, 0}, kQuarterTurnY},
         {BV_BOX, {0, 0, 1.4f}, {1, 1, 1, 0}},
         true,
         true,
         true,
         0.1f,
         {0, 0, -1, 0},
         {0, 0, 0.9f, 1}},
        {"walls never meet walls", {BV_WALL, {0, 0, 0}, {1, 1, 1, 0}}, {BV_WALL, {0.5f, 0, 0}, {1, 1, 1, 0}}, false},
        {"a container's overlap makes no contact",
         {BV_CONTAINER, {0, 0, 0}, {4, 4, 4, 0}},
         {BV_BOX, {0.5f, 0, 0}, {1, 1, 1, 0}},
         true,
         false},
        {"a box against a container, the other way round",
         {BV_BOX, {0.5f, 0, 0}, {1, 1, 1, 0}},
         {BV_CONTAINER, {0, 0, 0}, {4, 4, 4, 0}},
         true,
         false},
        {"a bullet never meets a player",
         {BV_BULLET, {0, 0, 0}, {0, 0, 2, 0}},
         {BV_PLAYER, {0, 0, 0}, {1, 1, 1, 0}},
         false},
        {"a bullet reaching into a sphere",
         {BV_BULLET, {0, 0, 0}, {0, 0, 2, 0}},
         {BV_SPHERE, {0, 0, 1.8f}, {1, 0, 0, 0}},
         true,
         false},
        {"a bullet short of a sphere: the segment is centred on the bullet",
         {BV_SPHERE, {0, 0, 2.5f}, {1, 0, 0, 0}},
         {BV_BULLET, {0, 0, 0}, {0, 0, 2, 0}},
         false},
    };
    // For the turned-box pair, the quarter turn puts the box's 4-long side along z, so its face is
    // at 2. The sphere at 2.5 with radius 1 then sinks in 0.5. Unturned, the face sits at 1 and
    // the sphere's reach of 1.5 misses it.
    for (const Case& c : cases) {
        Thing r = thing("R", c.receiver.pos, c.receiver.type, c.receiver.hitBox, c.receiver.orientation);
        Thing o = thing("O", c.other.pos, c.other.type, c.other.hitBox, c.other.orientation);
        EXPECT_EQ(test(r, o), c.hit) << c.name;
        // ASSERT stops this row before contacts[0] is read when the count is off.
        ASSERT_EQ(contacts.size(), c.contact ? 1u : 0u) << c.name;
        if (c.contact) {
            RigidCollision* k = static_cast<RigidCollision*>(contacts[0]);
            EXPECT_EQ(k->volumes[0], c.receiverFirst ? r.volume : o.volume) << c.name;
            EXPECT_EQ(k->volumes[1], c.receiverFirst ? o.volume : r.volume) << c.name;
            EXPECT_NEAR(k->penetration, c.penetration, 1e-5) << c.name;
            EXPECT_EQ(k->contactNormal, c.normal) << c.name << " normal " << k->contactNormal;
            EXPECT_EQ(k->contactPos, c.point) << c.name << " point " << k->contactPos;
            // No row sets a restitution, and every contact carries 1.
            EXPECT_EQ(k->restitution, 1.0f) << c.name;
            // Destroying the contact and clearing the list lets the next row's size check start
            // from zero.
            Collision::destroy(k);
            contacts.clear();
        }
        get(r.entity)->murder();
        get(o.entity)->murder();
    }
}

// A has no body, so either order touches yet builds no contact. B and C both have bodies, and
// their contact's restitution is the product 0.5 × 0.4 = 0.2.
TEST_F(PairTestsTest, WithoutBodiesShapesTouchButMakeNoContact) {
    Thing a = thing<void>("A", Vec4(0, 0, 0));
    Thing b = thing("B", Vec4(0.5f, 0, 0));
    b.b()->setRestitution(0.5f);
    EXPECT_TRUE(test(a, b));
    EXPECT_TRUE(test(b, a));
    EXPECT_TRUE(contacts.empty());
    Thing c = thing("C", Vec4(0.5f, 0, 0.5f));
    c.b()->setRestitution(0.4f);
    EXPECT_TRUE(test(b, c));
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_FLOAT_EQ(static_cast<RigidCollision*>(contacts[0])->restitution, 0.2f);
    // No transform: nothing touches.
    get(get(c.entity)->getComponent(str("transform")))->murder();
    cremateDeadObjects();
    EXPECT_FALSE(test(b, c));
}

// The bullet's hitBox.z is a segment length centred on the bullet. Here it spans z from -1 to 1
// and reaches the wall slab spanning 0.8 to 1.0. The wall is marked dying while the bullet is not.
TEST_F(PairTestsTest, BulletsDestroyTheBoxesTheyReach) {
    Thing wall = thing("Wall", Vec4(0, 0, 0.9f), BV_WALL, Vec4(2, 2, 0.2f, 0));
    Thing bullet = thing("Bullet", Vec4(0, 0, 0), BV_BULLET, Vec4(0, 0, 2, 0));
    EXPECT_TRUE(test(bullet, wall));
    EXPECT_TRUE(get(wall.entity)->isDying());
    EXPECT_FALSE(get(bullet.entity)->isDying());

    Thing box = thing("Box", Vec4(0, 0, 5), BV_BOX, Vec4(2, 2, 2, 0));
    Thing miss = thing("Miss", Vec4(0, 0, 2.5f), BV_BULLET, Vec4(0, 0, 2, 0));
    // The bullet at 2.5 spans 1.5 to 3.5, and the box spans 4 to 6. The test misses and the box
    // survives.
    EXPECT_FALSE(test(box, miss));
    EXPECT_FALSE(get(box.entity)->isDying());
    // A bullet turned towards the box reaches it.
    get(miss.transform)->setOrientation(Quaternion::fromAxisAngle(Vec4(0, 1, 0, 0), 0.3f));
    get(miss.transform)->setPosition(Vec4(0, 0, 3.2f, 1));
    // Turned 0.3 rad about y at z = 3.2, the far end lies near x 0.30, z 4.16. That is within the
    // box's half-width of 1 and past its face at 4.
    EXPECT_TRUE(test(box, miss));
    EXPECT_TRUE(get(box.entity)->isDying());
    // A bullet hit destroys the box instead of pushing it, so no contact is appended.
    EXPECT_TRUE(contacts.empty());
}

TEST_F(PairTestsTest, ThePairsFollowEveryChangeBetweenTwoTests) {
    // The volumes keep what the tests read of their transforms and bodies;
    // each step changes one thing and tests the same pair again.
    Thing sphere = thing<void>("S", Vec4(0, 0, 0), BV_SPHERE, Vec4(2, 0, 0, 0));
    Thing box = thing("B", Vec4(1.5f, 0, 0), BV_BOX, Vec4(2, 2, 2, 0));
    // The list is never cleared in this test, so each check compares the cumulative contact count.
    auto touches = [&](size_t contactCount) {
        const bool hit = test(sphere, box);
        EXPECT_EQ(contacts.size(), contactCount);
        return hit;
    };
    EXPECT_TRUE(touches(0));  // no body on the sphere's entity: no contact
    get(box.transform)->setPosition(Vec4(3.5f, 0, 0, 1));
    // Moved to 3.5, the box's near face at 2.5 is beyond the sphere's reach of 1.
    EXPECT_FALSE(touches(0));
    // A quarter turn brings the long side of a 4 x 2 x 2 box within reach.
    get(box.transform)->setOrientation(kQuarterTurnY);
    box.v()->setHitBox(Vec4(2, 2, 4, 0));
    // Once turned, the hitBox's z extent lies along world x. A value of 4 puts the near face at
    // 1.5, still out of reach, while 5.4 puts it at 0.8, which touches.
    EXPECT_FALSE(touches(0));
    box.v()->setHitBox(Vec4(2, 2, 5.4f, 0));
    EXPECT_TRUE(touches(0));
    // The same touch appends a contact only once the sphere's entity has a body. Its restitution
    // is 0.5 × 0.4 = 0.2.
    Handle<PhysicsComponent> body =
        unchecked_handle_cast<PhysicsComponent>(get(sphere.entity)->addComponent<RigidBody>(str("physics")));
    get(body)->setRestitution(0.5f);
    box.b()->setRestitution(0.4f);
    EXPECT_TRUE(touches(1));
    EXPECT_FLOAT_EQ(static_cast<RigidCollision*>(contacts[0])->restitution, 0.2f);
    get(sphere.transform)->setPosition(Vec4(-2, 0, 0, 1));
    // At x = -2 the sphere reaches only -1, short of the face at 0.8, so the count stays 1. Moved
    // back, it touches and appends a second contact.
    EXPECT_FALSE(touches(1));
    get(sphere.transform)->setPosition(Vec4(1.5f, 0, 0, 1));
    EXPECT_TRUE(touches(2));
    get(get(box.entity)->getComponent(str("transform")))->murder();
    cremateDeadObjects();
    EXPECT_FALSE(touches(2));  // no transform: nothing touches
}

TEST_F(PairTestsTest, SegmentsAgainstShapes) {
    Thing box = thing("Box", Vec4(0, 0, 0), BV_BOX, Vec4(2, 2, 2, 0), kQuarterTurnY);
    BoundingVolume* v = box.v();
    // A segment starting inside the box reports t = 0 and a zero normal.
    RayCollision inside = v->boxToLineSegmentWithInfo(Vec4(0.5f, 0, 0, 1), Vec4(4, 0, 0, 0));
    EXPECT_TRUE(inside.collided);
    EXPECT_EQ(inside.t, 0.0f);
    EXPECT_EQ(inside.normal, Vec4());

    // From world -x: in the turned box's space that comes along local z.
    RayCollision hit = v->boxToLineSegmentWithInfo(Vec4(-3, 0, 0, 1), Vec4(4, 0, 0, 0));
    EXPECT_TRUE(hit.collided);
    // The segment enters at world x = -1, half way along its length of 4, so t = 0.5. The normal
    // and point come back in the box's local frame.
    EXPECT_FLOAT_EQ(hit.t, 0.5f);
    EXPECT_EQ(hit.normal, Vec4(0, 0, -1, 0));
    EXPECT_EQ(hit.point, Vec4(0, 0, -1, 1));
    // A length of 1.5 stops at x = -1.5, short of the box. At y = 1.5 the segment passes above the
    // half-height of 1.
    EXPECT_FALSE(v->boxToLineSegmentWithInfo(Vec4(-3, 0, 0, 1), Vec4(1.5f, 0, 0, 0)).collided);
    EXPECT_FALSE(v->boxToLineSegmentWithInfo(Vec4(-3, 1.5f, 0, 1), Vec4(6, 0, 0, 0)).collided);

    Thing sphere = thing("Sphere", Vec4(0, 0, 0), BV_SPHERE, Vec4(1, 0, 0, 0));
    Vec4 from(-3, 0, 0, 1), dir(6, 0, 0, 0);
    // The sphere's surface at x = -1 lies 2 along the 6-long segment.
    RayCollision s = sphere.v()->sphereToLineSegmentWithInfo(from, dir);
    EXPECT_TRUE(s.collided);
    EXPECT_FLOAT_EQ(s.t, 2.0f / 6.0f);  // the segment test's radius is the full hitBox.x
    EXPECT_EQ(s.normal, Vec4(-1, 0, 0, 0));
}

TEST_F(PairTestsTest, PointsAgainstBoxes) {
    Thing box = thing("Box", Vec4(1, 0, 0), BV_BOX, Vec4(2, 2, 2, 0), kQuarterTurnY);
    BoundingVolume* v = box.v();
    Vec4 centre(1, 0, 0, 1), outside(2.001f, 0, 0, 1), edge(1, 0.999f, 0, 1);
    // The box's half-extents are 1 around x = 1, so 2.001 is outside and y 0.999 is just inside.
    // The static overload takes a size and a position in place of a volume.
    EXPECT_TRUE(v->boxToPoint(centre));
    EXPECT_FALSE(v->boxToPoint(outside));
    EXPECT_TRUE(v->boxToPoint(edge));
    Vec4 size(2, 2, 2, 0), at(1, 0, 0, 1);
    EXPECT_TRUE(BoundingVolume::boxToPoint(centre, size, at));
    EXPECT_FALSE(BoundingVolume::boxToPoint(outside, size, at));

    Vec4 in(1.8f, 0, 0, 1), away(2.5f, 0, 0, 1);
    float depth = -1.0f;
    // The first point is inside and the second outside. Depth is the first point's distance to the
    // face at 2.0, that is 0.2. With the first point outside, the test fails and leaves depth
    // untouched.
    EXPECT_TRUE(v->boxToPointWithInfo(in, away, depth));
    EXPECT_NEAR(depth, 0.2f, 1e-6);
    depth = -1.0f;
    EXPECT_FALSE(v->boxToPointWithInfo(away, in, depth));
    EXPECT_EQ(depth, -1.0f);

    // Distances to a turned slab: 4 long (along z once turned), 2 high and
    // 1 thick (along x).
    Thing slab = thing("Slab", Vec4(1, 0, 0), BV_BOX, Vec4(4, 2, 1, 0), kQuarterTurnY);
    // The turned slab's half-extents are 0.5 in x, 1 in y and 2 in z. (2.5, 0, 0) lies 1 past the
    // x face at 1.5, and (1, 0, 2.5) lies 0.5 past the z face at 2. (4.5, 5, 0) is 3 past in x and
    // 4 past in y, giving sqrt(9 + 16) = 5.
    EXPECT_EQ(shapes::boxPointDistance(*slab.v(), Vec4(1, 0.5f, 1.5f, 1)), 0.0f);
    EXPECT_NEAR(shapes::boxPointDistance(*slab.v(), Vec4(2.5f, 0, 0, 1)), 1.0f, 1e-5);
    EXPECT_NEAR(shapes::boxPointDistance(*slab.v(), Vec4(1, 0, 2.5f, 1)), 0.5f, 1e-5);
    EXPECT_NEAR(shapes::boxPointDistance(*slab.v(), Vec4(4.5f, 5, 0, 1)), 5.0f, 1e-5);  // 3 across, 4 up

    Thing bullet = thing("Bullet", Vec4(0, 0, 0), BV_BULLET, Vec4(0, 0, 2, 0));
    // The bullet's segment spans z from -1 to 1. A point beyond the end clamps to (0, 0, 1), and a
    // point beside the segment projects onto z = 0.5.
    EXPECT_EQ(bullet.v()->closestPointToLineSeg(Vec4(0, 0, 5, 1)), Vec4(0, 0, 1, 1));
    EXPECT_EQ(bullet.v()->closestPointToLineSeg(Vec4(3, 0, 0.5f, 1)), Vec4(0, 0, 0.5f, 1));
    Thing loose = thing<void>("Loose", Vec4(0, 0, 0), BV_BULLET, Vec4(0, 0, 2, 0));
    // Without a body, the point comes back unchanged.
    EXPECT_EQ(loose.v()->closestPointToLineSeg(Vec4(0, 0, 5, 1)), Vec4(0, 0, 5, 1));

    Vec4 p1(0, 0, 0, 1), a1(1, 0, 0, 0), p2(0.5f, -1, 0, 1), a2(0, 1, 0, 0);
    // A line through the origin along x and a line through (0.5, -1) along y come closest at (0.5,
    // 0, 0). For parallel lines, the first point is returned.
    EXPECT_EQ(v->contactPoint(p1, a1, 2, p2, a2, 2), Vec4(0.5f, 0, 0, 1));
    EXPECT_EQ(v->contactPoint(p1, a1, 2, p1, a1, 2), p1);  // parallel
}

TEST_F(PairTestsTest, LightsAddTheirExposureToThePlayer) {
    Handle<Entity> lamp = newEntity(up(level), "Lamp");
    // The light hangs below its entity under the name of its key.
    Handle<TestLight> lightHandle = construct<TestLight>(defaultAllocationCategory);
    TestLight* light = get(lightHandle);
    light->setName(str("graphics2"));
    light->setParent(up(lamp));
    // The dummy sits under the lamp, next to the light. A pair test between dummy and player
    // writes the light's exposure into the player's receiver component.
    Thing dummy = thing<void>("Dummy", Vec4(0, 0, 0), BV_PARTITIONING_DUMMY, Vec4(10, 10, 10, 0));
    get(dummy.entity)->setParent(up(lamp));
    Thing player = thing("Player", Vec4(0.5f, 0, 0), BV_PLAYER);
    TestLightReceiver* receiver = get(get(player.entity)->addComponent<TestLightReceiver>(str("player")));

    EXPECT_TRUE(test(player, dummy));  // within falloffBegin: full exposure
    EXPECT_FLOAT_EQ(receiver->influence, 1.0f);
    get(player.transform)->setPosition(Vec4(3, 0, 0, 1));  // half way: x = 0.5
    EXPECT_TRUE(test(dummy, player));
    // Exposure accumulates: the 0.25 at this distance adds to the earlier 1.
    EXPECT_FLOAT_EQ(receiver->influence, 1.25f);
    get(player.transform)->setPosition(Vec4(5.5f, 0, 0, 1));
    // Further out, the pair no longer lights the player and returns false.
    EXPECT_FALSE(test(dummy, player));

    get(player.transform)->setPosition(Vec4(0, 0, -3, 1));
    light->spot = true;  // pointing along +z, away from the player
    EXPECT_FALSE(test(dummy, player));
    light->visible = false;
    light->spot = false;
    // A light that is not visible lights nothing, and influence keeps its earlier value.
    EXPECT_FALSE(test(dummy, player));
    EXPECT_FLOAT_EQ(receiver->influence, 1.25f);

    // A dummy without a light above it, or a player without a receiver, is
    // not measured.
    light->visible = true;
    get(dummy.entity)->setParent(up(level));
    EXPECT_FALSE(test(dummy, player));
    get(dummy.entity)->setParent(up(lamp));
    get(receiver->getHandle())->murder();
    cremateDeadObjects();
    EXPECT_FALSE(test(dummy, player));
}

TEST_F(PairTestsTest, ASpotLightsThePlayerWithinItsConeMeasuredFromTheLight) {
    // A spot at the origin shining along +x (reach 5, full up to 1, outer
    // half-angle 0.5 rad); its dummy half the reach down the cone, where the
    // follower keeps it.
    Thing lamp = thing<void>("Lamp", Vec4(0, 0, 0), -1, Vec4(), kQuarterTurnY);
    Handle<TestLight> lightHandle = construct<TestLight>(defaultAllocationCategory);
    TestLight* light = get(lightHandle);
    light->setName(str("graphics2"));
    light->setParent(up(lamp.entity));
    light->spot = true;
    Thing dummy = thing<void>("Dummy", Vec4(2.5f, 0, 0), BV_PARTITIONING_DUMMY, Vec4(5, 5, 5, 0), kQuarterTurnY);
    get(dummy.entity)->setParent(up(lamp.entity));
    Thing player = thing("Player", Vec4(0, 0, 0), BV_PLAYER);
    TestLightReceiver* receiver = get(get(player.entity)->addComponent<TestLightReceiver>(str("player")));

    const struct {
        Vec4 at;
        float exposure;  // 0: not lit
    } cases[] = {
        {Vec4(0.5f, 0, 0), 1.0f},      // just in front of the lamp
        {Vec4(3, 0, 0), 0.25f},        // on the axis, half way through the falloff
        {Vec4(2, 0, 0.8f), 0.63730f},  // 0.38 rad off the axis
        {Vec4(3.9f, 0, 3), 0.0f},      // 0.66 rad off the axis
        {Vec4(0.3f, 0.3f, 0), 0.0f},   // 45 degrees off, close by
        {Vec4(-1, 0, 0), 0.0f},        // behind the lamp
        {Vec4(5.5f, 0, 0), 0.0f},      // beyond the reach
    };
    for (const auto& c : cases) {
        // Influence accumulates across tests, so it is zeroed to read each case's exposure alone.
        receiver->influence = 0.0f;
        get(player.transform)->setPosition(Vec4(c.at.x, c.at.y, c.at.z, 1));
        // A test returns true exactly for the rows with a positive exposure. For example, on the
        // axis at 3 the player is half way from 1 to the reach of 5 and gets 0.25.
        EXPECT_EQ(test(dummy, player), c.exposure > 0.0f) << c.at.x << ", " << c.at.y << ", " << c.at.z;
        EXPECT_NEAR(receiver->influence, c.exposure, 1e-5f) << c.at.x << ", " << c.at.y << ", " << c.at.z;
    }
}

TEST_F(PairTestsTest, TheCollisionTableFollowsTheVolumeType) {
    Thing th = thing("T", Vec4(0, 0, 0), BV_NONE);
    BoundingVolume* v = th.v();
    // A BV_NONE volume answers neverCollide for every type.
    for (int k = 0; k < NUM_VOLUMES; ++k)
        EXPECT_EQ(v->getCollisionTest(VolumeType(k)), &BoundingVolume::neverCollide);
    v->setVolumeType(BV_BOX);
    // Each type switch rebuilds the table, so a particle then meets a box through boxToBox.
    v->setVolumeType(BV_PARTICLE);
    EXPECT_EQ(v->getVolumeType(), BV_PARTICLE);
    EXPECT_EQ(v->getCollisionTest(BV_BOX), &BoundingVolume::boxToBox);
    frametest::LogLines log;
    // Out-of-range types log one warning each and leave the type and its table as they were.
    // Looking up an out-of-range other type yields neverCollide.
    v->setVolumeType(VolumeType(42));
    v->setVolumeType(VolumeType(-1));
    EXPECT_EQ(log.count("volume type", Logger_::I_WARNING), 2u);
    EXPECT_EQ(v->getVolumeType(), BV_PARTICLE);
    EXPECT_EQ(v->getCollisionTest(BV_CONTAINER), &BoundingVolume::containerToBox);
    EXPECT_EQ(v->getCollisionTest(VolumeType(42)), &BoundingVolume::neverCollide);
    v->setVolumeType(BV_BULLET);
    EXPECT_EQ(v->getCollisionTest(BV_WALL), &BoundingVolume::lineSegmentToBox);
    EXPECT_EQ(v->getCollisionTest(BV_PLAYER), &BoundingVolume::neverCollide);
    // Every pair of types is tested in both orders or in neither.
    Thing other = thing("O", Vec4(0, 0, 0), BV_NONE);
    for (int a = 0; a < NUM_VOLUMES; ++a)
        for (int b = 0; b < NUM_VOLUMES; ++b) {
            // Particle rows and columns are left out of the symmetry check.
            if (a == BV_PARTICLE || b == BV_PARTICLE)
                continue;
            v->setVolumeType(VolumeType(a));
            other.v()->setVolumeType(VolumeType(b));
            EXPECT_EQ(v->getCollisionTest(VolumeType(b)) == &BoundingVolume::neverCollide,
                      other.v()->getCollisionTest(VolumeType(a)) == &BoundingVolume::neverCollide)
                << a << " " << b;
        }
}

TEST_F(PairTestsTest, BoxContactsWeighEveryCornerInside) {
    // The box test leaves out corners it can tell lie outside the other box;
    // its contact must be the one built from all eight corners, for boxes
    // turned every way, deep or just touching.
    seedRand15(11);
    auto turn = [] {
        Vec4 axis(randomFloat(-1, 1), randomFloat(-1, 1), randomFloat(-1, 1), 0);
        axis.normalize();
        return Quaternion::fromAxisAngle(axis, randomFloat(0, 3.14159f));
    };
    auto size = [] { return Vec4(randomFloat(0.5f, 1.5f), randomFloat(0.5f, 1.5f), randomFloat(0.5f, 1.5f), 0); };
    int compared = 0;
    for (int n = 0; n < 300; ++n) {
        // Odd passes place B's centre up to 1.4 away and even passes up to 0.6, mixing deep
        // overlaps with near touches.
        const float spread = n % 2 ? 1.4f : 0.6f;
        Thing a = thing("A", Vec4(0, 0, 0), BV_BOX, size(), turn());
        const Vec4 at(randomFloat(-spread, spread), randomFloat(-spread, spread), randomFloat(-spread, spread));
        Thing b = thing("B", at, BV_BOX, size(), turn());
        // Only pairs that touch and make exactly one contact are compared.
        if (test(a, b) && contacts.size() == 1) {
            RigidCollision* k = static_cast<RigidCollision*>(contacts[0]);
            BoundingVolume* own = k->volumes[0].lookup().get();
            BoundingVolume* other = k->volumes[1].lookup().get();
            ASSERT_TRUE(own && other);
            const Vec4 toCentre = other->transform()->getPosition() - own->transform()->getPosition();
            // The scale of the corners' push along the normal is one of own's
            // extents; the contact matches the all-corner one for that one.
            bool matched = false;
            // boxCornerContact is tried with each of own's three hitBox extents as the scale. The
            // contact matches if any of them gives the same point.
            for (int c = 0; c < 3 && !matched; ++c) {
                CollisionList all;
                shapes::boxCornerContact(*own, *other, toCentre, all, k->contactNormal, k->penetration,
                                         own->getHitBox().v[c]);
                matched = all.size() == 1 && static_cast<RigidCollision*>(all[0])->contactPos == k->contactPos;
                Collision::destroyAll(all);
            }
            EXPECT_TRUE(matched) << n << " at " << k->contactPos;
            ++compared;
        }
        Collision::destroyAll(contacts);
        get(a.entity)->murder();
        get(b.entity)->murder();
    }
    // Requiring at least 100 compared pairs keeps the check from passing on too few contacts.
    EXPECT_GT(compared, 100);
}

TEST_F(PairTestsTest, TheDirectTestsAnswerAsTheTableEntries) {
    // testPair runs the entry's shape test without resolving the other
    // volume again; for every pair of types it must touch and make the same
    // contact as the entry called with the handle, mirrored entries included.
    // A bullet reaching a box destroys it, so each call gets its own pair.
    const Quaternion turn = Quaternion::fromAxisAngle(Vec4(1, 2, 3, 0), 0.7f);
    // Builds a fresh turned receiver and an offset other, runs either testPair or the table entry,
    // and returns the touch, the contact count and the contact's data. Volumes that equal the
    // expected receiver or other become null handles. The tuple then records only whether a side
    // was swapped, not the handles, which differ per call.
    auto contactOf = [&](bool direct, int a, int b) {
        Thing r = thing("R", Vec4(0, 0, 0), a, Vec4(2, 1.5f, 2, 0), turn);
        Thing o = thing("O", Vec4(0.9f, 0.3f, 0.2f), b, Vec4(1, 1, 2, 0));
        const bool hit = direct ? r.v()->testPair(*o.v(), contacts) : test(r, o);
        // found stays default-built when no single contact is made, so such calls compare equal on
        // those fields.
        RigidCollision found;
        const size_t made = contacts.size();
        if (made == 1) {
            RigidCollision* k = static_cast<RigidCollision*>(contacts[0]);
            found.volumes[0] = k->volumes[0] == r.volume ? Handle<BoundingVolume>() : k->volumes[0];
            found.volumes[1] = k->volumes[1] == o.volume ? Handle<BoundingVolume>() : k->volumes[1];
            found.penetration = k->penetration;
            found.contactNormal = k->contactNormal;
            found.contactPos = k->contactPos;
        }
        Collision::destroyAll(contacts);
        return std::make_tuple(hit, made, found.volumes[0].isValid(), found.volumes[1].isValid(), found.penetration,
                               found.contactNormal, found.contactPos);
    };
    int touching = 0;
    for (int a = 0; a < NUM_VOLUMES; ++a)
        for (int b = 0; b < NUM_VOLUMES; ++b) {
            const auto byHandle = contactOf(false, a, b);
            EXPECT_EQ(contactOf(true, a, b), byHandle) << a << " " << b;
            touching += std::get<0>(byHandle);
        }
    // At least 30 type pairs must touch, so the comparison covers real contacts and not only
    // misses.
    EXPECT_GE(touching, 30);
    // A row rewritten by a subclass keeps its direct tests with it.
    Handle<Entity> fan = newEntity(up(level), "F");
    get(get(fan)->addComponent<TransformComponent>(str("transform")))->setPosition(Vec4(0, 0, 0, 1));
    ForceVolumeComponent* force = get(get(fan)->addComponent<ForceVolumeComponent>(str("boundingVolume")));
    force->setHitBox(Vec4(2, 2, 2, 0));
    // onLoadComplete runs after the hitBox is set, before any pair test.
    force->onLoadComplete();
    Thing box = thing("B", Vec4(0.2f, 0, 0));
    // The force volume's own row answers false against a box. The box's entry for it touches
    // without making a contact.
    EXPECT_FALSE(force->testPair(*box.v(), contacts));
    EXPECT_TRUE(box.v()->testPair(*force, contacts));
    EXPECT_TRUE(contacts.empty());
}

TEST_F(PairTestsTest, ScriptsSetUpVolumesThroughReflection) {
    Thing th = thing("T", Vec4(0, 0, 0), BV_NONE);
    BoundingVolume* v = th.v();
    // Setting volumeType by reflection rebuilds the collision table, as setVolumeType does.
    EXPECT_TRUE(v->setPropertyValue(str("volumeType"), Variant(int64_t(BV_SPHERE))).succeeded());
    EXPECT_EQ(v->getVolumeType(), BV_SPHERE);
    EXPECT_EQ(v->getCollisionTest(BV_SPHERE), &BoundingVolume::sphereToSphere);
    EXPECT_TRUE(v->setPropertyValue(str("hitBox"), Variant(Vec4(2, 3, 4, 0))).succeeded());
    EXPECT_EQ(v->getHitBox(), Vec4(2, 3, 4, 0));
    // The bound boxToPoint takes a single point. (0.5, 0, 0) lies inside the half-extents 1, 1.5
    // and 2 set just above.
    ErrorReturn<Variant> inside = v->bind(str("boxToPoint"))->call(Vec4(0.5f, 0, 0, 1));
    ASSERT_TRUE(inside.code.succeeded());
    EXPECT_TRUE(inside.value.get<bool>().value);
    // A member of more values than one call carries cannot be called.
    EXPECT_FALSE(v->bind(str("contactPoint"))->call(Vec4(), Vec4(), 1.0f, Vec4()).code.succeeded());
}

}  // namespace
