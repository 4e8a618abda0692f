// The game's first level as its scripts build it: the room's boxes, models
// and camera, and the screen camera the graphics manager asks the scripts for.

#include "support/LevelScriptsSupport.h"

#include "core/level/TransformComponent.h"
#include "core/math/Random.h"
#include "render/device/GraphicsSystem2.h"
#include "render/scene/GraphicsManager2.h"
#include "render/scene/SceneGraph.h"
#include "render/scene/ViewerComponent.h"

#include <cstdlib>

using namespace frametest;

class BetaLevelTest : public DrawnLevelTest {};

TEST_F(BetaLevelTest, TheRoomIsSeenThroughThePlayersEyes) {
    Handle<Coordinator> level = load("Beta");
    ASSERT_TRUE(level.lookup());
    GraphicsManager2* gm =
        checked_handle_cast<GraphicsManager2>(get(level)->getManager(str("graphics2"))).lookup().get();
    ASSERT_NE(gm, nullptr);
    ASSERT_TRUE(gm->getCurrentCamera().lookup());
    EXPECT_EQ(get(gm->getCurrentCamera())->getParent(), get(level)->getDescendantByPath(str("Player")));
    EXPECT_EQ(get(gm->getCurrentCamera())->getName().view(), "camera");

    // The screen camera came from objects.GameObjects.ScreenViewer.
    Entity* screen = checked_handle_cast<Entity>(get(level)->getDescendantByPath(str("ScreenViewer"))).lookup().get();
    ASSERT_NE(screen, nullptr);
    ViewerComponent* viewer = screen->getComponentAs<ViewerComponent>(str("viewer")).lookup().get();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->getProjectionType(), ViewerComponent::PARALLEL);
    EXPECT_TRUE(screen->getComponentAs<TransformComponent>(str("transform")).lookup());

    // Floor and walls are drawn unculled; the furniture (pillars, the crates
    // of the store room and the cellar), the flashlight, the three
    // batteries, the two doors, the light switch and the creature are found
    // through the grid.
    SceneGraph* graph = get(gm->getSceneGraph());
    EXPECT_EQ(graph->getLayerList(SceneGraph::WORLD_UNCONDITIONAL).size(), 2u);
    EXPECT_EQ(graph->getLayerList(SceneGraph::WORLD).size(), 19u);
    get(level)->doFrame();  // the volumes enter the grid
    SceneGraph::LayerComponentList seen;
    const std::vector<Vec4> footprint = graph->calcFrustumHullTriangles(gm->getCurrentCamera());
    graph->collectVisibleObjectsInMap(checked_handle_cast<MapRootEntity>(get(level)->getDescendantByPath(str("beta"))),
                                      footprint, seen, getNextRequestHandle(), SceneGraph::WORLD);
    // From the start: the store room's pillars, crates, flashlight and
    // battery; the doors, the corridor and the cellar are out of sight.
    EXPECT_EQ(seen.size(), 10u);
}
