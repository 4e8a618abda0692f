// The height map: a mound on the entity's own grid, stretched toward where
// its velocity leads, and frames of a stopped level leave it alone.

#include "support/FrameTestSupport.h"

#include "ai/path/SquareGrid.h"
#include "core/level/TransformComponent.h"
#include "game/map/HeightMapComponent.h"
#include "physics/bodies/PhysicsComponent.h"

#include <cmath>

using namespace frametest;

namespace {

class HeightMapTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        level = newLevel();
        Handle<Entity> e = newEntity(up(level), "Mound");
        transform = get(get(e)->addComponent<TransformComponent>(str("transform")));
        transform->setScale(Vec4(11, 2, 11, 0));
        physics = get(get(e)->addComponent<PhysicsComponent>(str("physics")));
        grid = get(get(e)->addComponent<SquareGrid>(str("grid")));
        grid->setCellSize(1.0f);
        grid->updateSize();
        heightMap = get(get(e)->addComponent<HeightMapComponent>(str("heightMap")));
        ASSERT_TRUE(transform && physics && grid && heightMap);
    }
    int count(bool (*test)(float)) const {
        int n = 0;
        for (int x = 0; x < grid->getGridCols(); ++x)
            for (int z = 0; z < grid->getGridRows(); ++z)
                n += test(grid->getCellFloatValue(x, z)) ? 1 : 0;
        return n;
    }

    Handle<Coordinator> level;
    TransformComponent* transform = nullptr;
    PhysicsComponent* physics = nullptr;
    SquareGrid* grid = nullptr;
    HeightMapComponent* heightMap = nullptr;
};

TEST_F(HeightMapTest, AMoundAtRestReachesEveryCellAndAMovingOneLeavesSomeOut) {
    ASSERT_EQ(grid->getGridCols(), 11);
    const GridCell centre = grid->getCellFromPoint(Vec4(0, 0, 0, 1));
    ASSERT_EQ(grid->getCellWorldCoords(centre.getX(), centre.getZ()), Vec4(0, 0, 0, 1));
    const float sixElevenths = (11 * 0.27272728f) / (0.5f * 11);

    // No time passed: both noise layers are 0 at the centre. At rest the
    // look-ahead point is the centre: its cell takes the mound's top, and
    // every line meets the mound.
    frame(level, 0);
    EXPECT_EQ(count([](float h) { return h == -0.5f; }), 0);
    EXPECT_EQ(count([](float h) { return !std::isfinite(h); }), 0);
    EXPECT_NEAR(centre.getFloatValue(), sixElevenths * 2 * 1.0f * 0.5f, 1e-5);

    // Moving at 10 units a second along +x: the centre is 10 from the
    // look-ahead point, and the corners behind the mound are out of reach.
    physics->setVelocity(Vec4(10, 0, 0, 0));
    frame(level, 0);
    EXPECT_NEAR(centre.getFloatValue(), sixElevenths * 2 * (3.0f / 10 + 0.35f) * 0.5f, 1e-5);
    EXPECT_EQ(grid->getCellFloatValue(0, 0), -0.5f);
    EXPECT_EQ(grid->getCellFloatValue(0, 10), -0.5f);
    EXPECT_NE(grid->getCellFloatValue(0, centre.getZ()), -0.5f);  // straight behind, on the line
    EXPECT_EQ(count([](float h) { return !std::isfinite(h); }), 0);
}

TEST_F(HeightMapTest, TheClockRunsOnlyWithTheLevelAndAFlatEntityIsSkipped) {
    frame(level, 1024);
    EXPECT_DOUBLE_EQ(heightMap->getTotalTime(), 0.25);
    const float before = grid->getCellFloatValue(2, 3);
    get(level)->setLoopState(Coordinator::LOOP_STOP);
    frame(level, 1024);
    EXPECT_DOUBLE_EQ(heightMap->getTotalTime(), 0.25);
    EXPECT_EQ(grid->getCellFloatValue(2, 3), before);

    get(level)->setLoopState(Coordinator::LOOP_RUN);
    grid->setCellFloatValue(2, 3, 42.0f);
    transform->setScale(Vec4(0, 2, 11, 0));
    frame(level, 1024);
    EXPECT_EQ(grid->getCellFloatValue(2, 3), 42.0f);
}

}  // namespace
