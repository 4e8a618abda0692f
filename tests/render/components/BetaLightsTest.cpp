// The lamps of the game's first level as its scripts build them: each light
// has its partitioning dummy, which follows it into the map's grid, so the
// camera's culling finds every lamp; the title text is on the screen layer.

#include "support/LevelScriptsSupport.h"

#include "core/level/TransformComponent.h"
#include "core/math/Random.h"
#include "physics/shapes/BoundingVolume.h"
#include "render/components/LightComponent.h"
#include "render/scene/GraphicsManager2.h"
#include "render/scene/SceneGraph.h"
#include "render/text/TextComponent2.h"

#include <cstdlib>

using namespace frametest;

class BetaLightsTest : public DrawnLevelTest {};

TEST_F(BetaLightsTest, EveryLampIsFoundThroughItsDummyAndTheTitleIsOnTheScreen) {
    Handle<Coordinator> level = load("Beta");
    ASSERT_TRUE(level.lookup());
    GraphicsManager2* gm =
        checked_handle_cast<GraphicsManager2>(get(level)->getManager(str("graphics2"))).lookup().get();
    ASSERT_NE(gm, nullptr);
    SceneGraph* graph = get(gm->getSceneGraph());
    // The three lamps, the flashlight lying on a crate, and the cellar's
    // switched lamp with its two corner lamps.
    ASSERT_EQ(graph->getLayerList(SceneGraph::LIGHT).size(), 7u);

    LightComponent* spot =
        checked_handle_cast<LightComponent>(get(level)->getDescendantByPath(str("beta/crateLamp/graphics2")))
            .lookup()
            .get();
    ASSERT_NE(spot, nullptr);
    EXPECT_TRUE(spot->getIsSpot());
    EXPECT_TRUE(spot->getCastShadows());
    BoundingVolume* dummy =
        checked_handle_cast<BoundingVolume>(
            get(level)->getDescendantByPath(str("beta/crateLamp/.partitioningDummy/boundingVolume")))
            .lookup()
            .get();
    ASSERT_NE(dummy, nullptr);
    EXPECT_TRUE(dummy->getIsPartitioningDummy());
    EXPECT_FLOAT_EQ(dummy->getHitBox().z, 9.0f);  // the spot's reach

    get(level)->doFrame();  // the dummies follow their lamps into the grid
    SceneGraph::LayerComponentList seen;
    graph->collectVisibleObjectsInMap(checked_handle_cast<MapRootEntity>(get(level)->getDescendantByPath(str("beta"))),
                                      graph->calcFrustumHullTriangles(gm->getCurrentCamera()), seen,
                                      getNextRequestHandle(), SceneGraph::LIGHT);
    EXPECT_EQ(seen.size(), 3u);  // the flashlight and the cellar's lamps stay dark

    // The title, the player's reticle, the HUD's battery count and meter, the
    // console's two texts, the room's note and the tutorial's first prompt,
    // and the pause menu's panel, heading, two buttons with their labels and
    // the pointer.
    ASSERT_EQ(graph->getLayerList(SceneGraph::SCREEN).size(), 15u);
    TextComponent2* title =
        checked_handle_cast<TextComponent2>(get(level)->getDescendantByPath(str("Title/graphics2"))).lookup().get();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getLayer(), SceneGraph::SCREEN);
    EXPECT_EQ(title->objectGetInstanceCount(), 1);
}
