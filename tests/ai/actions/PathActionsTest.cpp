#include "support/BTTestSupport.h"

#include "ai/actions/ActAStar.h"
#include "ai/actions/ActFollowPlayer.h"
#include "ai/path/PathComponent.h"
#include "ai/path/PathManager.h"
#include "ai/path/SquareGrid.h"
#include "ai/steering/SteeringComponent.h"
#include "core/level/MapRootEntity.h"
#include "core/level/ObjectGroupComponent.h"
#include "core/level/TransformComponent.h"
#include "core/math/Matrix4.h"
#include "core/math/Quaternion.h"
#include "physics/bodies/PhysicsComponent.h"
#include "physics/shapes/BoundingVolume.h"

#include <algorithm>
#include <vector>

namespace bttest {
namespace {

class PathActionsTest : public BTTest {
protected:
    void SetUp() override {
        BTTest::SetUp();
        map = newEntity<MapRootEntity>(up(level), "Map");
        get(map)->addComponent<TransformComponent>(str("transform"));
        mainGrid = makeGrid(".MapData_mainPathGrid");
        makeGrid(".MapData_pathSaturationGrid");
        manager = get(checked_handle_cast<PathManager>(get(level)->getManager(str("path"))));
        ASSERT_NE(manager, nullptr);
    }
    SquareGrid* makeGrid(const char* name) {
        Handle<Entity> holder = newEntity(up(map), name);
        get(holder)->addComponent<TransformComponent>(str("transform")).lookup()->setScale(Vec4(8, 1, 6, 1));
        SquareGrid* g = get(get(holder)->addComponent<SquareGrid>(str("grid")));
        g->updateSize();
        return g;
    }
    void frame() {
        masterFrame(1.0 / 60);
        manager->doFrame();
    }

    Handle<MapRootEntity> map;
    SquareGrid* mainGrid = nullptr;
    PathManager* manager = nullptr;
};

TEST_F(PathActionsTest, AStarActionWalksACreaturesRequestToCompletion) {
    Handle<Entity> c = newEntity(up(map), "Creature");
    get(c)
        ->addComponent<TransformComponent>(str("transform"))
        .lookup()
        ->setPosition(mainGrid->getCellWorldCoords(0, 0));
    Handle<ActAStar> act = construct<ActAStar>(btAllocationCategory);
    get(act)->setParent(up(c));
    // No path component: an invalid handle.
    EXPECT_EQ(get(act)->update(0.1), AS_InvalidHandle);
    PathComponent* path = get(get(c)->addComponent<PathComponent>(str("path")));

    // A blocked target: nothing queued, still in progress, tried again.
    for (int z = 0; z < 6; ++z)
        mainGrid->setCellFloatValue(3, z, z == 5 ? 0.0f : 1.0f);
    path->setPathTarget(mainGrid->getCell(3, 0));
    EXPECT_EQ(get(act)->update(0.1), AS_InProgress);
    EXPECT_TRUE(manager->getQueue().empty());
    EXPECT_DOUBLE_EQ(get(act)->getElapsedTime(), 0.0);

    // A walkable target behind the wall: submitted once, in progress until
    // the delivery, complete once, then in progress (the outcome is read).
    path->setPathTarget(mainGrid->getCell(6, 1));
    EXPECT_EQ(get(act)->update(0.1), AS_InProgress);
    EXPECT_TRUE(path->isRequestPending());
    std::vector<ActionStatus> seen;
    for (int i = 0; i < 5; ++i) {
        frame();
        seen.push_back(get(act)->update(0.1));
    }
    EXPECT_EQ(seen.front(), AS_InProgress);  // searched, not yet delivered
    EXPECT_EQ(std::count(seen.begin(), seen.end(), AS_Complete), 1);
    EXPECT_EQ(seen.back(), AS_InProgress);
    // The delivered path leads from the creature's cell to the target over
    // walkable cells.
    EXPECT_EQ(path->getNextPathStep(), mainGrid->getCell(0, 0));
    GridCell step;
    while (path->pathRemaining()) {
        step = path->getNextPathStep();
        EXPECT_TRUE(isWalkable(step));
    }
    EXPECT_EQ(step, mainGrid->getCell(6, 1));

    // After a reset the next update asks again; an unreachable target fails.
    for (int z = 0; z < 6; ++z)
        mainGrid->setCellFloatValue(3, z, 1.0f);
    get(act)->reset();
    Handle<Action> copy = get(act)->clone();
    ASSERT_TRUE(copy.lookup());
    get(copy)->setParent(up(c));
    EXPECT_EQ(get(copy)->update(0.1), AS_InProgress);
    ActionStatus last = AS_InProgress;
    for (int i = 0; i < 5 && last == AS_InProgress; ++i) {
        frame();
        last = get(copy)->update(0.1);
    }
    EXPECT_EQ(last, AS_Failed);
    get(copy)->murder();
}

TEST_F(PathActionsTest, FollowPlayerMovesTheCreatureOnlyWhileThePlayerLooksAway) {
    Handle<Entity> player = newEntity(up(level), "Player");
    TransformComponent* pt = get(get(player)->addComponent<TransformComponent>(str("transform")));
    pt->setPosition(Vec4(0, 0, 0, 1));
    Handle<Entity> creature = newEntity(up(level), "Mannequin");
    TransformComponent* own = get(get(creature)->addComponent<TransformComponent>(str("transform")));
    own->setPosition(Vec4(0, 0, -10, 1));
    get(get(creature)->addComponent<BoundingVolume>(str("boundingVolume")))->setHitBox(Vec4(1, 3, 1, 0));
    get(get(creature)->addComponent<ObjectGroupComponent>(str("objectGroup")))
        ->setGroup(ObjectGroupComponent::PLAYER_FOLLOW);
    ActFollowPlayer* follow = get(get(creature)->addComponent<ActFollowPlayer>(str("behaviors")));
    follow->setPositionOffset(Vec4(0, 0, -3, 0));
    // Every frame the head turns through its steering, along the line from
    // the player to the head; the cool-down runs down.
    Handle<Entity> head = newEntity(up(creature), "MannequinHead");
    TransformComponent* headTransform = get(get(head)->addComponent<TransformComponent>(str("transform")));
    headTransform->setPosition(Vec4(4, 0, -10, 1));
    get(get(head)->addComponent<PhysicsComponent>(str("physics")));
    get(get(head)->addComponent<SteeringComponent>(str("steering")))->setAlignMaxRotSpeed(1.0f);
    follow->onLoadComplete();
    masterFrame(0.125);
    follow->doFrame();
    EXPECT_NE(headTransform->getOrientation(), Quaternion());
    EXPECT_DOUBLE_EQ(follow->getCurrentCoolDown(), -0.125);
    follow->setCoolDownTime(2.0);

    // The player (facing +z) looks straight at the creature, or has it
    // exactly at its side: nothing moves and the cool-down stays.
    own->setPosition(Vec4(0, 0, 10, 1));
    follow->followPlayer();
    EXPECT_EQ(own->getPosition(), Vec4(0, 0, 10, 1));
    own->setPosition(Vec4(10, 0, 0, 1));
    follow->followPlayer();
    EXPECT_EQ(own->getPosition(), Vec4(10, 0, 0, 1));
    EXPECT_DOUBLE_EQ(follow->getCurrentCoolDown(), -0.125);
    own->setPosition(Vec4(0, 0, -10, 1));

    // Facing +z, away from it: the creature stands 3 behind the player on
    // the floor, facing +z; the follow-player trigger target reaches it
    // through its group.
    Handle<Entity> volumeEntity = newEntity(up(level), "Trigger");
    BoundingVolume* trigger = get(get(volumeEntity)->addComponent<BoundingVolume>(str("boundingVolume")));
    trigger->followPlayer(ObjectGroupComponent::PLAYER_FOLLOW);
    EXPECT_EQ(own->getPosition(), Vec4(0, 1.5f, -3, 1));
    const Vec4 f = own->getOrientation().generateRotation().getColumn(2);
    EXPECT_NEAR(f.z, 1.0f, 1e-5f);
    EXPECT_DOUBLE_EQ(follow->getCurrentCoolDown(), 2.0);

    // Within the cool-down a second call does nothing; the cool-down runs
    // down with the master clock.
    own->setPosition(Vec4(0, 0, -10, 1));
    trigger->followPlayer(ObjectGroupComponent::PLAYER_FOLLOW);
    EXPECT_EQ(own->getPosition(), Vec4(0, 0, -10, 1));
    masterFrame(2.5);
    follow->doFrame();
    EXPECT_DOUBLE_EQ(follow->getCurrentCoolDown(), -0.5);
    follow->followPlayer();
    EXPECT_EQ(own->getPosition(), Vec4(0, 1.5f, -3, 1));
}

}  // namespace
}  // namespace bttest
