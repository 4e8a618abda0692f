// The door placer: a door from the level scripts' pattern, put at a point
// with its opener and closer beside it, then turned with them.

#include "support/LevelScriptsSupport.h"
#include "support/NearMatchers.h"

#include "core/level/TransformComponent.h"
#include "physics/bodies/DoorPhysics.h"
#include "tools/editor/DoorPlacer.h"

#include <cmath>
#include <numbers>

using namespace frametest;

namespace {

class DoorPlacerTest : public ScriptedLevelTest {
protected:
    void SetUp() override {
        ScriptedLevelTest::SetUp();
        placerHandle = construct<DoorPlacer>(defaultAllocationCategory);
        owned.push_back(up(placerHandle));
        placer = get(placerHandle);
    }
    static TransformComponent* transformOf(Object* entity, const char* path) {
        return entity ? checked_handle_cast<TransformComponent>(entity->getDescendantByPath(str(path))).lookup().get()
                      : nullptr;
    }

    Handle<DoorPlacer> placerHandle;
    DoorPlacer* placer = nullptr;
};

// A quarter turn about +y.
const Quaternion quarterTurn(std::sqrt(0.5f), 0, std::sqrt(0.5f), 0);
const Quaternion backQuarterTurn(std::sqrt(0.5f), 0, -std::sqrt(0.5f), 0);

TEST_F(DoorPlacerTest, ADoorIsPlacedWithItsMarkersAndTurnedWithThem) {
    EXPECT_FALSE(placer->createDoor(Vec4(10, 0, 20, 1)).isValid());  // no running level
    ASSERT_TRUE(makeCurrent("WorldEvents").lookup());

    Handle<Entity> door = placer->createDoor(Vec4(10, 0, 20, 1));
    Entity* e = get(door);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(get(e->getParent())->getName().view(), "worldEvents");
    TransformComponent* t = transformOf(e, "transform");
    TransformComponent* opener = transformOf(e, "opener/transform");
    TransformComponent* closer = transformOf(e, "closer/transform");
    DoorPhysics* hinge = checked_handle_cast<DoorPhysics>(e->getComponent(str("physics"))).lookup().get();
    ASSERT_TRUE(t && opener && closer && hinge);
    EXPECT_EQ(t->getPosition(), Vec4(10, 0, 20, 1));
    EXPECT_EQ(opener->getPosition(), Vec4(11, 0, 22, 1));
    EXPECT_EQ(closer->getPosition(), Vec4(11, 0, 18, 1));
    const Vec4 pivot = hinge->getPivotPosition();

    // Turning by a quarter: +z goes to +x, the markers' x and z extents
    // swap, the pivot turns and the offset angle drops by the turn.
    placer->orientDoor(quarterTurn);
    EXPECT_TRUE(Vec4Near(opener->getPosition(), Vec4(12, 0, 19, 1), 1e-5));
    EXPECT_TRUE(Vec4Near(closer->getPosition(), Vec4(8, 0, 19, 1), 1e-5));
    EXPECT_TRUE(Vec4Near(opener->getScale(), Vec4(1.5f, 2.0f, 0.5f, 0), 1e-5));
    EXPECT_EQ(opener->getOrientation(), quarterTurn);
    EXPECT_TRUE(Vec4Near(hinge->getPivotPosition(), quarterTurn.generateRotation() * pivot, 1e-5));
    EXPECT_NEAR(hinge->getOffsetAngle(), -std::numbers::pi / 2, 1e-5);

    // Again with the same q: the door stays at q, the rest turns again. A
    // turn the other way lowers the angle just as much.
    placer->orientDoor(quarterTurn);
    EXPECT_EQ(t->getOrientation(), quarterTurn);
    EXPECT_TRUE(Vec4Near(opener->getPosition(), Vec4(9, 0, 18, 1), 1e-5));
    placer->orientDoor(backQuarterTurn);
    EXPECT_NEAR(hinge->getOffsetAngle(), -3 * std::numbers::pi / 2, 1e-5);
    placer->orientDoor(Quaternion());
    EXPECT_NEAR(hinge->getOffsetAngle(), -3 * std::numbers::pi / 2, 1e-5);
    // A quaternion that is not of unit length gives no NaN.
    placer->orientDoor(Quaternion(2, 0, 0, 0));
    EXPECT_NEAR(hinge->getOffsetAngle(), -3 * std::numbers::pi / 2, 1e-5);

    // rotateDoor turns on from the current orientation and always lowers
    // the angle by a twelfth of a turn.
    placer->orientDoor(Quaternion());
    placer->rotateDoor(quarterTurn);
    placer->rotateDoor(Quaternion());
    EXPECT_EQ(t->getOrientation(), quarterTurn);
    EXPECT_NEAR(hinge->getOffsetAngle(), -3 * std::numbers::pi / 2 - std::numbers::pi / 3, 1e-5);
}

TEST_F(DoorPlacerTest, TheListKeepsTheLastTwentyDoors) {
    ASSERT_TRUE(makeCurrent("WorldEvents").lookup());
    Handle<Entity> first = placer->createDoor(Vec4(0, 0, 0, 1));
    for (int i = 1; i <= 20; ++i)
        placer->createDoor(Vec4(float(i), 0, 0, 1));
    ASSERT_EQ(placer->getDoorList().size(), DoorPlacer::kDoorListCapacity);
    EXPECT_NE(placer->getDoorList().front(), up(first));
    EXPECT_TRUE(first.lookup());  // the door itself stays in its map
    EXPECT_EQ(placer->getDoorList().back(), up(placer->getLastDoor()));
}

}  // namespace
