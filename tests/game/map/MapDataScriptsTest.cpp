// The map data of the game's own level: every map the loader builds gets
// its auxiliary children, the floor and ceiling from the game's patterns,
// and the other patterns the tools build by name are there.

#include "support/LevelScriptsSupport.h"

#include "ai/path/SquareGrid.h"
#include "core/level/ParentFollowerComponent.h"
#include "core/level/TransformComponent.h"
#include "game/map/MapDataComponent.h"
#include "physics/bodies/WallPhysics.h"
#include "physics/broadphase/PartitioningGrid.h"
#include "physics/shapes/BoundingVolume.h"

using namespace frametest;

namespace {

class MapDataScriptsTest : public ScriptedLevelTest {
protected:
    template <class T>
    T* at(Handle<Coordinator> level, const char* path) {
        return checked_handle_cast<T>(get(level)->getDescendantByPath(str(path))).lookup().get();
    }
    Handle<Object> build(const char* module, const char* pattern, Handle<Object> parent) {
        try {
            return loadFromPatternToHandle(str(module), str(pattern), parent, String());
        } catch (...) {
            ADD_FAILURE() << std::string(describeCurrentException().view());
            return Handle<Object>();
        }
    }
};

TEST_F(MapDataScriptsTest, TheBetaMapHasItsDataAndAuxiliaryChildren) {
    Handle<Coordinator> level = load("Beta");
    ASSERT_TRUE(level.lookup());
    EXPECT_NE(at<MapDataComponent>(level, "beta/mapData"), nullptr);
    // The map is 100 units each way around the origin.
    SquareGrid* grid = at<SquareGrid>(level, "beta/.MapData_mainPathGrid/grid");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getGridCols(), 200);
    EXPECT_EQ(grid->getGridRows(), 200);
    PartitioningGrid* partitioning = at<PartitioningGrid>(level, "beta/.MapData_partitioningGrid/partitioning");
    ASSERT_NE(partitioning, nullptr);
    EXPECT_EQ(partitioning->getColumns(), 33u);
    EXPECT_NE(at<ParentFollowerComponent>(level, "beta/.MapData_floor/parentFollower"), nullptr);
    TransformComponent* floor = at<TransformComponent>(level, "beta/.MapData_floor/transform");
    TransformComponent* ceiling = at<TransformComponent>(level, "beta/.MapData_ceiling/transform");
    ASSERT_TRUE(floor && ceiling);
    EXPECT_EQ(floor->getPosition().y, -50.0f);
    EXPECT_EQ(ceiling->getPosition().y, 100.0f);
    EXPECT_EQ(floor->getScale(), Vec4(100, 100, 100, 0));

    // The room's walls and crates went into the map's grid.
    for (int i = 0; i < 3; ++i)
        frame(level);
    EXPECT_GT(partitioning->countEntries(), 0u);
}

TEST_F(MapDataScriptsTest, TheToolsPatternsBuildWhatTheirCallersUse) {
    Handle<Coordinator> level = load("Beta");
    ASSERT_TRUE(level.lookup());
    Handle<Object> map = get(level)->getChild(str("beta"));

    Entity* camera = checked_handle_cast<Entity>(build("objects.GameObjects", "SkyCam", up(level))).lookup().get();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getName().view(), ".EditorCamera");
    EXPECT_TRUE(camera->getComponent(str("transform")).lookup());
    EXPECT_TRUE(camera->getComponent(str("viewer")).lookup());

    Entity* wall = checked_handle_cast<Entity>(build("objects.GameObjects", "Wall", map)).lookup().get();
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->getParent(), map);
    BoundingVolume* volume = wall->getComponentAs<BoundingVolume>(str("boundingVolume")).lookup().get();
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->getVolumeType(), BV_WALL);
    // A drawn wall is solid: an immovable wall body.
    WallPhysics* body = wall->getComponentAs<WallPhysics>(str("physics")).lookup().get();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getInverseMass(), 0.0f);
    // A property marked for saving on the wall's transform lands in its
    // pattern's edited set.
    TransformComponent* t = wall->getComponentAs<TransformComponent>(str("transform")).lookup().get();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->setPropertyValue(str("position"), Variant(Vec4(1, 0, 2, 1)), true).succeeded());

    Entity* door = checked_handle_cast<Entity>(build("DemoLevel", "Door", map)).lookup().get();
    ASSERT_NE(door, nullptr);
    EXPECT_TRUE(door->getChild(str("opener")).lookup());
    EXPECT_TRUE(door->getChild(str("closer")).lookup());
}

}  // namespace
