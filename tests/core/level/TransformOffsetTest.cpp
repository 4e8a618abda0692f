// An entity follows its parent entity at the offsets, turned with it.

#include "support/LevelTestSupport.h"

#include "core/level/TransformComponent.h"
#include "core/level/TransformOffsetComponent.h"

#include <cmath>

using namespace leveltest;

class TransformOffsetTest : public LevelTest {};

TEST_F(TransformOffsetTest, TheChildFollowsItsParentAtTheTurnedOffset) {
    Handle<Entity> parent = make("Lamp");
    TransformComponent* p = get(add<TransformComponent>(parent, "transform"));
    p->setPosition(Vec4(1, 2, 3, 1));
    // A quarter turn about +y: +z turns into +x.
    p->setOrientation(Quaternion(std::sqrt(0.5f), 0, std::sqrt(0.5f), 0));
    Handle<Entity> child = make(".partitioningDummy", up(parent));
    TransformComponent* t = get(add<TransformComponent>(child, "transform"));
    t->setScale(Vec4(4, 4, 4, 0));
    TransformOffsetComponent* f = get(add<TransformOffsetComponent>(child, "parentFollower"));
    f->setPositionOffset(Vec4(0, 0, 2, 0));

    manager("parentFollower")->doFrame();
    const Vec4 at = t->getPosition();
    EXPECT_NEAR(at.x, 3, 1e-5);
    EXPECT_NEAR(at.y, 2, 1e-5);
    EXPECT_NEAR(at.z, 3, 1e-5);
    EXPECT_NEAR(t->getOrientation().j, std::sqrt(0.5f), 1e-6);
    EXPECT_EQ(t->getScale().x, 4);  // scale untouched

    // Without a parent transform nothing moves.
    Handle<Entity> orphan = make("Orphan");
    TransformComponent* o = get(add<TransformComponent>(orphan, "transform"));
    o->setPosition(Vec4(5, 5, 5, 1));
    add<TransformOffsetComponent>(orphan, "parentFollower");
    manager("parentFollower")->doFrame();
    EXPECT_EQ(o->getPosition().x, 5);
}
