#include "support/BTTestSupport.h"

#include "ai/flow/FlowFieldInfluencerComponent.h"
#include "ai/flow/FlowFieldMovementComponent.h"
#include "ai/path/SquareGrid.h"
#include "core/level/MapRootEntity.h"
#include "core/level/TransformComponent.h"
#include "core/message/MessageType.h"
#include "game/player/PlayerComponent.h"
#include "physics/bodies/PhysicsComponent.h"

#include <cmath>

namespace bttest {
namespace {

// A 20 x 20 flow grid of cell size 1 centred on the map's origin: cell
// (x, z) is centred at (x - 10, 0, z - 10).
class FlowFieldTest : public BTTest {
protected:
    void SetUp() override {
        BTTest::SetUp();
        map = newEntity<MapRootEntity>(up(level), "Map");
        get(map)->addComponent<TransformComponent>(str("transform"));
        Handle<Entity> holder = newEntity(up(map), ".MapData_flowGrid");
        get(holder)->addComponent<TransformComponent>(str("transform")).lookup()->setScale(Vec4(20, 1, 20, 1));
        grid = get(get(holder)->addComponent<SquareGrid>(str("grid")));
        grid->updateSize();
    }
    Handle<Entity> mover(const char* name, Vec4 p, Vec4 v) {
        Handle<Entity> e = newEntity(up(map), name);
        get(e)->addComponent<TransformComponent>(str("transform")).lookup()->setPosition(p);
        get(get(e)->addComponent<PhysicsComponent>(str("physics")))->setVelocity(v);
        return e;
    }
    TransformComponent* transformOf(Handle<Entity> e) {
        return get(get(e)->getComponentAs<TransformComponent>(str("transform")));
    }
    PhysicsComponent* bodyOf(Handle<Entity> e) { return get(get(e)->getComponentAs<PhysicsComponent>(str("physics"))); }
    Vec4 at(float wx, float wz) { return grid->getCellValue(static_cast<int>(wx) + 10, static_cast<int>(wz) + 10); }

    Handle<MapRootEntity> map;
    SquareGrid* grid = nullptr;
};

TEST_F(FlowFieldTest, AMovingInfluencerBendsTheDiscAndPointsTheRing) {
    Handle<Entity> e = mover("Walker", Vec4(0, 0, 0, 1), Vec4(2, 0, 0, 0));
    FlowFieldInfluencerComponent* inf = get(get(e)->addComponent<FlowFieldInfluencerComponent>(str("flowInfluence")));
    inf->doFrame();
    // Inside the radius every cell takes the direction of motion.
    EXPECT_EQ(at(0, 0), Vec4(1, 0, 0, 0));
    EXPECT_EQ(at(2, -2), Vec4(1, 0, 0, 0));
    // Exactly at the influence radius: neither bent nor pointed; exactly at
    // the average radius: not pointed.
    EXPECT_EQ(at(4, 0), Vec4());
    EXPECT_EQ(at(5, 0), Vec4());
    // The ring between points at the entity's cell.
    const float r17 = std::sqrt(17.0f);
    EXPECT_EQ(at(4, 1), Vec4(-4 / r17, 0, -1 / r17, 0));
    EXPECT_EQ(at(-3, -3), Vec4(1 / std::sqrt(2.0f), 0, 1 / std::sqrt(2.0f), 0));

    // It moves on and turns: the cells about its new place blend the old
    // flow with the new motion, weighted by closeness.
    transformOf(e)->setPosition(Vec4(3, 0, 0, 1));
    bodyOf(e)->setVelocity(Vec4(0, 0, 2, 0));
    inf->doFrame();
    EXPECT_EQ(at(3, 0), Vec4(1 / std::sqrt(5.0f), 0, 2 / std::sqrt(5.0f), 0));
    const Vec4 far = at(3, 2);  // k = 1 - sqrt(2 / 4)
    const float k = 1 - std::sqrt(0.5f);
    const float len = std::sqrt(1 + 4 * k * k);
    EXPECT_EQ(far, Vec4(1 / len, 0, 2 * k / len, 0));

    // Standing still: the disc keeps its values, the ring still points in.
    bodyOf(e)->setVelocity(Vec4());
    grid->setCellValue(13, 10, Vec4(0, 0, 0, 0));
    grid->setCellValue(3 + 10 + 4, 10 + 2, Vec4(9, 0, 0, 0));  // (7, 2): in the ring of (3, 0)
    inf->doFrame();
    EXPECT_EQ(at(3, 0), Vec4());
    EXPECT_EQ(at(7, 2), Vec4(-2 / std::sqrt(5.0f), 0, -1 / std::sqrt(5.0f), 0));

    // The game's player component: standing up it bends the field, once
    // crouched (Ctrl) it leaves the field alone.
    PlayerComponent* pc = get(get(e)->addComponent<PlayerComponent>(str("player")));
    bodyOf(e)->setVelocity(Vec4(2, 0, 0, 0));
    inf->doFrame();
    EXPECT_EQ(at(3, 0), Vec4(1, 0, 0, 0));
    grid->setCellValue(13, 10, Vec4());
    pc->handleKeyMessage(ReflectorPtr(&KeyDownMessage), 17);
    ASSERT_TRUE(pc->isCrouched());
    inf->doFrame();
    EXPECT_EQ(at(3, 0), Vec4());
}

TEST_F(FlowFieldTest, AMoverDriftsWithTheFlowAtItsSpeed) {
    for (int z = 0; z < 20; ++z)
        for (int x = 0; x < 20; ++x)
            grid->setCellValue(x, z, Vec4(0, 0, 1, 0));
    Handle<Entity> e = mover("Leaf", Vec4(0.2f, 0, 0.1f, 1), Vec4(1, 0, 0, 0));
    FlowFieldMovementComponent* m = get(get(e)->addComponent<FlowFieldMovementComponent>(str("flowMovement")));
    // The default speed 0 stops it.
    m->doFrame();
    EXPECT_EQ(bodyOf(e)->getVelocity(), Vec4());
    // Its own velocity counts as one sample among the cells within the
    // radius; the average is normalised and scaled to flowSpeed.
    m->setFlowSpeed(3.0f);
    m->setSampleRadius(1.5f);
    bodyOf(e)->setVelocity(Vec4(1, 0, 0, 0));
    m->doFrame();
    const Vec4 v = bodyOf(e)->getVelocity();
    EXPECT_NEAR(v.magnitude(), 3.0f, 1e-5f);
    EXPECT_GT(v.z, 2.9f);
    EXPECT_GT(v.x, 0.0f);
    // A radius far beyond the grid samples the whole grid and no more.
    m->setSampleRadius(1.0e30f);
    m->doFrame();
    EXPECT_NEAR(bodyOf(e)->getVelocity().magnitude(), 3.0f, 1e-5f);
    // Outside the grid it keeps its velocity.
    transformOf(e)->setPosition(Vec4(50, 0, 0, 1));
    bodyOf(e)->setVelocity(Vec4(0, 0, -1, 0));
    m->doFrame();
    EXPECT_EQ(bodyOf(e)->getVelocity(), Vec4(0, 0, -1, 0));
}

TEST_F(FlowFieldTest, TheDebugPerimeterIsAGroundCircleAroundTheEntity) {
    Handle<Entity> e = mover("Walker", Vec4(3, 2, -1, 1), Vec4());
    FlowFieldInfluencerComponent* inf = get(get(e)->addComponent<FlowFieldInfluencerComponent>(str("flowInfluence")));
    std::vector<Vec4> points(3, Vec4(9, 9, 9, 1));  // replaced, not appended to
    inf->calculatePerimeterDebug(4.0f, points);
    ASSERT_GE(points.size(), 48u);
    ASSERT_LE(points.size(), 49u);
    EXPECT_NEAR(points[0].x, 7.0f, 1e-5f);
    EXPECT_NEAR(points[0].z, -1.0f, 1e-5f);
    for (const Vec4& p : points) {
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_NEAR(std::hypot(p.x - 3.0f, p.z + 1.0f), 4.0f, 1e-4f);
    }
    // A turn of 7.5 degrees between neighbours: a chord of 2 r sin(3.75 degrees).
    EXPECT_NEAR((points[1] - points[0]).magnitude(), 8.0f * std::sin(0.06544985f), 1e-4f);
    // Without a transform there is no circle.
    get(e)->getComponentAs<TransformComponent>(str("transform")).lookup()->murder();
    cremateDeadObjects();
    inf->calculatePerimeterDebug(4.0f, points);
    EXPECT_TRUE(points.empty());
}

}  // namespace
}  // namespace bttest
