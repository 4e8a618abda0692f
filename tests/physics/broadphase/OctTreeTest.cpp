#include "support/PhysicsTestSupport.h"

#include "physics/broadphase/OctTree.h"

using namespace physicstest;

namespace {

class OctTreeTest : public PhysicsTest {};

TEST_F(OctTreeTest, LeavesListTheVolumesTheyReachAndTheirPairsAreResolved) {
    OctTree tree(Vec4(0, 0, 0, 1), 2, Vec4(16, 16, 16, 0));
    EXPECT_EQ(tree.getLeafCount(), 64u);
    // Two overlapping boxes across the centre planes (in eight leaves), a
    // wall, and a box far from them.
    Thing a = thing("A", Vec4(-0.2f, 0, 0), BV_BOX);
    Thing b = thing("B", Vec4(0.5f, 0, 0), BV_BOX);
    Thing w = thing("W", Vec4(0.2f, 0, 0.6f), BV_WALL);
    w.b()->setInverseMass(0);
    Thing far = thing("Far", Vec4(6, 6, 6), BV_BOX);
    Thing loose = thing<void>("Loose", Vec4(0, 0, 0), BV_BOX);
    for (const Thing* th : {&a, &b, &w, &far, &loose})
        tree.addObject(th->volume);
    tree.checkCollisions();
    // A with B, A with W, B with W: each pair once although it shares leaves.
    EXPECT_EQ(tree.getCollisions().size(), 3u);
    EXPECT_EQ(a.v()->getColliders().size(), 2u);
    EXPECT_TRUE(far.v()->getColliders().empty());
    EXPECT_TRUE(loose.v()->getColliders().empty());  // no body: not listed
    tree.resolveCollisions(0.0);
    EXPECT_TRUE(tree.getCollisions().empty());
    EXPECT_EQ(w.t()->getPosition(), Vec4(0.2f, 0, 0.6f, 1));  // immovable
    EXPECT_LT(a.t()->getPosition().x, -0.2f);

    // Emptying the lists keeps the walls.
    a.v()->doFrame();
    tree.clearLists();
    tree.checkCollisions();
    EXPECT_TRUE(tree.getCollisions().empty());
}

}  // namespace
