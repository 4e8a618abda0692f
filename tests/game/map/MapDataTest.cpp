// The map's data: its auxiliary children built and fitted to the map's
// extent, the guide waypoints and the player's never-set cell.

#include "support/FrameTestSupport.h"

#include "ai/path/PathComponent.h"
#include "ai/path/SquareGrid.h"
#include "core/level/ParentFollowerComponent.h"
#include "core/level/TransformComponent.h"
#include "core/level/TransformOffsetComponent.h"
#include "game/map/GuideWaypoints.h"
#include "game/map/MapDataComponent.h"
#include "physics/broadphase/PartitioningGrid.h"
#include "physics/shapes/BoundingVolume.h"

using namespace frametest;

namespace {

// Tests MapDataComponent on a bare map root 40 wide, 4 high and 20 deep at (1, 2, 3): the grid,
// partitioning and follower children named with the ".MapData_" prefix are fitted to that extent
// only when updateSize runs, and the guide waypoints are walked through the map's data. SetUp has
// to run before at() and follower(), since both build on `map`. Guide waypoint lookups advance
// only through wayPointReached. Running past the last waypoint, or asking for the player's cell,
// gives MAP_DATA_ERROR.
class MapDataTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        level = newLevel();
        map = newEntity<MapRootEntity>(up(level), "testMap");
        mapTransform = get(get(map)->addComponent<TransformComponent>(str("transform")));
        // Every expected count, offset and scale below is derived from this 40 x 4 x 20 scale and
        // the (1, 2, 3) position.
        mapTransform->setScale(Vec4(40, 4, 20, 0));
        mapTransform->setPosition(Vec4(1, 2, 3, 1));
        data = get(get(map)->addComponent<MapDataComponent>(str("mapData")));
        ASSERT_NE(data, nullptr);
    }
    template <class T>
    T* at(const char* path) {
        // Paths are resolved from the map, not the level; the result is null when nothing of type
        // T is there, which the partitioning grid's missing transform check relies on.
        return checked_handle_cast<T>(get(map)->getDescendantByPath(str(path))).lookup().get();
    }
    // A child of the map with a transform and a follower, as the floor and
    // ceiling patterns build them.
    ParentFollowerComponent* follower(const char* name) {
        Handle<Entity> e = newEntity(up(map), name);
        get(e)->addComponent<TransformComponent>(str("transform"));
        return get(get(e)->addComponent<ParentFollowerComponent>(str("parentFollower")));
    }

    Handle<Coordinator> level;
    Handle<MapRootEntity> map;
    TransformComponent* mapTransform = nullptr;
    MapDataComponent* data = nullptr;
};

TEST_F(MapDataTest, TheAuxiliaryChildrenTakeTheMapsExtent) {
    // Both children are built here, but only the later updateSize sizes them to the map.
    ASSERT_TRUE(data->constructGrid(str(".MapData_mainPathGrid")).lookup());
    ASSERT_TRUE(data->constructPartitioning(str(".MapData_partitioningGrid")).lookup());
    ParentFollowerComponent* floor = follower(".MapData_floor");
    ParentFollowerComponent* ceiling = follower(".MapData_ceiling");
    // This name begins with ".MapData_floor" but is longer, so updateSize gives it the map's scale
    // and leaves its own offset of (7, 7, 7) alone.
    ParentFollowerComponent* longer = follower(".MapData_floorLamp");
    longer->setPositionOffset(Vec4(7, 7, 7, 0));
    Handle<Entity> other = newEntity(up(map), "notMapData");
    TransformComponent* otherTransform = get(get(other)->addComponent<TransformComponent>(str("transform")));
    // A prefixed child with a bounding volume: its hit box takes the map's scale.
    Handle<Entity> boxed = newEntity(up(map), ".MapData_box");
    BoundingVolume* volume = get(get(boxed)->addComponent<BoundingVolume>(str("boundingVolume")));
    data->updateSize();

    SquareGrid* grid = at<SquareGrid>(".MapData_mainPathGrid/grid");
    ASSERT_NE(grid, nullptr);
    // With 0.5-unit cells the 40 by 20 extent gives 80 columns and 40 rows.
    EXPECT_EQ(grid->getGridCols(), 80);  // 40 / 0.5
    EXPECT_EQ(grid->getGridRows(), 40);
    EXPECT_NE(at<ParentFollowerComponent>(".MapData_mainPathGrid/parentFollower"), nullptr);
    EXPECT_EQ(at<TransformComponent>(".MapData_mainPathGrid/transform")->getPosition(), Vec4(1, 2, 3, 1));
    PartitioningGrid* partitioning = at<PartitioningGrid>(".MapData_partitioningGrid/partitioning");
    ASSERT_NE(partitioning, nullptr);
    // Three-unit cells, truncated: 40 / 3 = 13.3 gives 13 columns and 20 / 3 = 6.7 gives 6 rows.
    EXPECT_EQ(partitioning->getColumns(), 13u);  // 40 / 3
    EXPECT_EQ(partitioning->getRows(), 6u);
    EXPECT_EQ(partitioning->getPosition(), Vec4(1, 2, 3, 1));
    // The partitioning child gets no transform; the grid carries the map's position itself.
    EXPECT_EQ(at<TransformComponent>(".MapData_partitioningGrid/transform"), nullptr);

    // Floor half the height below, ceiling the full height above, placed at
    // once; a longer name only gets the scale.
    EXPECT_EQ(floor->getPositionOffset(), Vec4(0, -2, 0, 0));
    // The map's y of 2 plus the floor offset of -2 puts the floor at y 0; the ceiling's +4 puts it
    // at y 6.
    EXPECT_EQ(at<TransformComponent>(".MapData_floor/transform")->getPosition(), Vec4(1, 0, 3, 1));
    EXPECT_EQ(ceiling->getPositionOffset(), Vec4(0, 4, 0, 0));
    EXPECT_EQ(at<TransformComponent>(".MapData_ceiling/transform")->getPosition(), Vec4(1, 6, 3, 1));
    EXPECT_EQ(longer->getPositionOffset(), Vec4(7, 7, 7, 0));
    EXPECT_EQ(at<TransformComponent>(".MapData_floorLamp/transform")->getScale(), Vec4(40, 4, 20, 0));
    EXPECT_EQ(volume->getHitBox(), Vec4(40, 4, 20, 0));
    EXPECT_EQ(otherTransform->getScale(), Vec4(1, 1, 1, 0));  // not an auxiliary child

    // Resized and moved: everything follows at the next updateSize; the cell
    // size of the path grids only then.
    mapTransform->setScale(Vec4(2.9f, 10, 9, 0));
    // The new cell size waits for updateSize, so the old 80 columns still stand on the next line.
    data->setGridCellSize(1.0f);
    EXPECT_EQ(grid->getGridCols(), 80);
    data->updateSize();
    // After updateSize: 2.9 / 1 truncates to 2 columns and 9 / 1 gives 9 rows; partitioning gets
    // 2.9 / 3 = 0 columns and 9 / 3 = 3 rows; the floor sits half of the new height of 10 below.
    EXPECT_EQ(grid->getGridCols(), 2);
    EXPECT_EQ(grid->getGridRows(), 9);
    EXPECT_EQ(partitioning->getColumns(), 0u);
    EXPECT_EQ(partitioning->getRows(), 3u);
    EXPECT_EQ(floor->getPositionOffset(), Vec4(0, -5, 0, 0));
}

TEST_F(MapDataTest, AFollowerOfTheOtherClassIsNotTreatedAsTheMapsFollower) {
    Handle<Entity> e = newEntity(up(map), ".MapData_floor");
    get(e)->addComponent<TransformComponent>(str("transform"));
    // The floor's name with a TransformOffsetComponent where a ParentFollowerComponent is
    // expected: the offset is not set, though the scale still follows the map.
    TransformOffsetComponent* f = get(get(e)->addComponent<TransformOffsetComponent>(str("parentFollower")));
    data->updateSize();
    EXPECT_EQ(f->getPositionOffset(), Vec4(0, 0, 0, 0));
    EXPECT_EQ(at<TransformComponent>(".MapData_floor/transform")->getScale(), Vec4(40, 4, 20, 0));
}

TEST_F(MapDataTest, TheGuideWalksTheWaypointsThroughItsPathComponent) {
    Handle<SquareGrid> grid = data->constructGrid(str(".MapData_mainPathGrid"));
    data->setGuideWaypoints({GridCell(1, 1, grid), GridCell(2, 3, grid)});
    Handle<Entity> guide = newEntity(up(map), "Guide");
    // With no "path" component there is nowhere to put the target, so the lookup reports an
    // invalid handle.
    EXPECT_EQ(GuideGetNextWayPoint(guide), AS_InvalidHandle);  // no "path" yet
    PathComponent* path = get(get(guide)->addComponent<PathComponent>(str("path")));
    ASSERT_NE(path, nullptr);

    EXPECT_EQ(GuideGetNextWayPoint(guide), AS_Complete);
    EXPECT_EQ(path->getPathTarget(), GridCell(1, 1, grid));
    EXPECT_EQ(GuideWayPointReached(guide), AS_Complete);
    EXPECT_EQ(GuideGetNextWayPoint(guide), AS_Complete);
    EXPECT_EQ(path->getPathTarget(), GridCell(2, 3, grid));
    EXPECT_EQ(GuideWayPointReached(guide), AS_Complete);
    // Reaching past the two waypoints still succeeds and pushes the index to 3.
    EXPECT_EQ(GuideWayPointReached(guide), AS_Complete);  // no upper bound
    EXPECT_EQ(data->getNextWayPointIndex(), 3u);
    // Once the waypoints are used up the lookup fails and leaves the last target in place.
    EXPECT_EQ(GuideGetNextWayPoint(guide), AS_Failed);  // used up: the target stays
    EXPECT_EQ(path->getPathTarget(), GridCell(2, 3, grid));

    // Outside any map, or with no entity, nothing resolves.
    Handle<Entity> stray = newEntity(up(level), "Stray");
    get(stray)->addComponent<PathComponent>(str("path"));
    EXPECT_EQ(GuideGetNextWayPoint(stray), AS_InvalidHandle);
    EXPECT_EQ(GuideWayPointReached(stray), AS_InvalidHandle);
    EXPECT_EQ(GuideWayPointReached(Handle<Entity>()), AS_InvalidHandle);
    // The failed calls for the stray and for the empty handle left the map's index unchanged.
    EXPECT_EQ(data->getNextWayPointIndex(), 3u);
}

TEST_F(MapDataTest, GuideWaypointsRunOutIntoAMapDataError) {
    Handle<SquareGrid> grid = data->constructGrid(str(".MapData_mainPathGrid"));
    data->setGuideWaypoints({GridCell(1, 1, grid), GridCell(2, 1, grid)});
    // A second set appends to the first, giving four cells whose x runs 1 to 4.
    data->setGuideWaypoints({GridCell(3, 1, grid), GridCell(4, 2, grid)});
    ASSERT_EQ(data->getGuideWaypoints().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        ErrorReturn<GridCell> next = data->getNextWaypoint();
        ASSERT_TRUE(next.code.succeeded());
        EXPECT_EQ(next.value.getX(), i + 1);
        EXPECT_EQ(next.value, data->getNextWaypoint().value);  // asking does not advance
        data->wayPointReached();
    }
    // A fifth reach moves the index to 5, past the end, so the next lookup fails with cell x -1 on
    // no grid.
    data->wayPointReached();
    ErrorReturn<GridCell> past = data->getNextWaypoint();
    EXPECT_EQ(past.code.getCode(), ErrorCode::MAP_DATA_ERROR);
    EXPECT_EQ(past.value.getX(), -1);
    EXPECT_FALSE(past.value.getGrid().isValid());
    EXPECT_EQ(data->getNextWayPointIndex(), 5u);

    // Nothing ever sets the player's cell.
    EXPECT_FALSE(data->hasPlayerMoved());
    // Since the player's cell is never set, the lookup always reports the map data error.
    EXPECT_EQ(data->getPlayerHex().code.getCode(), ErrorCode::MAP_DATA_ERROR);
}

}  // namespace
