// Lights through the whole frame: found by the grid's culling through their
// partitioning dummy, drawn in the lighting pass, combined onto the screen;
// a shadowing spot renders its shadow map before it is drawn.

#include "support/SceneTestSupport.h"

#include "core/level/TransformOffsetComponent.h"
#include "core/math/Quaternion.h"
#include "render/components/LightComponent.h"

#include <filesystem>

using namespace scenetest;

namespace {

// +z turned towards -y by `angle` radians about x.
Quaternion aboutX(float angle) {
    return Quaternion(std::cos(angle / 2), std::sin(angle / 2), 0, 0);
}

}  // namespace

class LightFrameTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* name : {"models/unitsphere.KivraModel", "models/lightCone.KivraModel"})
            std::filesystem::create_symlink(projectRoot() / "assets" / name, root / "assets" / name);
        texture("white.dds", 255, 255, 255);
        world = map();
        cam = camera(Vec4(0, 10, -6, 1));
        get(get(cam)->getComponentAs<TransformComponent>(str("transform")))
            ->setOrientation(aboutX(std::atan2(10.0f, 6.0f)));
        gm()->pushCamera(cam);
        gm()->setSceneAmbient(0.0f);
        model(placed("Floor", Vec4(0, -0.5f, 0, 1), Vec4(16, 1, 16, 0)), "white.dds", SceneGraph::WORLD_UNCONDITIONAL);
    }

    // A light under the map, pointing down, with the partitioning dummy the
    // game's script pattern would build.
    LightComponent& light(Vec4 position, bool spot, float reach) {
        Placed lamp = placed("Lamp", position, Vec4(1, 1, 1, 0), unchecked_handle_cast<Object>(world));
        lamp.t()->setOrientation(aboutX(1.5707964f));
        add<ViewerComponent>(lamp.entity, "viewer");
        Placed dummy =
            placed(".partitioningDummy", position, Vec4(1, 1, 1, 0), unchecked_handle_cast<Object>(lamp.entity));
        dummyVolume = volume(dummy);
        get(dummyVolume)->setIsPartitioningDummy(true);
        add<TransformOffsetComponent>(dummy.entity, "parentFollower");
        Handle<LightComponent> l = add<LightComponent>(lamp.entity, "graphics2");
        get(l)->setLayer(SceneGraph::LIGHT);
        get(l)->setIsSpot(spot);
        get(l)->setLightFalloffEnd(reach);
        get(l)->onLoadComplete();  // no script layer here: the pattern reports and the hand-made dummy stays
        return *get(l);
    }
    // The dummy follows the light and enters the grid at its new size.
    void placeDummy() {
        get(get(level)->getManager(str("parentFollower")))->doFrame();
        get(dummyVolume)->doFrame();
    }

    std::pair<int, int> pixelOf(const Vec4& world) {
        TransformComponent* t = get(get(cam)->getComponentAs<TransformComponent>(str("transform")));
        ViewerComponent* v = get(get(cam)->getComponentAs<ViewerComponent>(str("viewer")));
        const Vec4 view = t->getTransformationMatrix(TransformComponent::INVERT | TransformComponent::OMIT_SCALE) *
                          Vec4(world.x, world.y, world.z, 1);
        const Vec4 clip = view * v->getProjectionMatrix(1.0f, float(Height) / float(Width));
        return {int((clip.x / clip.w * 0.5f + 0.5f) * Width), int((0.5f - clip.y / clip.w * 0.5f) * Height)};
    }
    int brightness(const Vec4& world) {
        auto [x, y] = pixelOf(world);
        return screen(x, y)[0];
    }

    Handle<MapRootEntity> world;
    Handle<Entity> cam;
    Handle<BoundingVolume> dummyVolume;
};

TEST_F(LightFrameTest, ASphereLightBrightensTheFloorWithinItsReach) {
    LightComponent& l = light(Vec4(0, 1, 0, 1), false, 3.0f);
    placeDummy();
    const Vec4 hit = get(dummyVolume)->getHitBox();
    EXPECT_FLOAT_EQ(hit.x, 6.0f);
    frame();
    EXPECT_GT(brightness(Vec4(0, 0, 0, 1)), 100);
    EXPECT_GT(brightness(Vec4(1.5f, 0, 1, 1)), 20);
    for (const Vec4& outside : {Vec4(3.5f, 0, 0, 1), Vec4(-4, 0, 2, 1), Vec4(0, 0, 4, 1)})
        EXPECT_LE(brightness(outside), 2) << outside.x << ", " << outside.z;

    // An invisible light is not drawn.
    l.setVisible(false);
    frame();
    EXPECT_LE(brightness(Vec4(0, 0, 0, 1)), 2);
}

TEST_F(LightFrameTest, AShadowingSpotDarkensWhatTheOccluderHides) {
    LightComponent& l = light(Vec4(0, 5, 0, 1), true, 10.0f);
    placeDummy();
    model(placed("Slab", Vec4(0, 2.5f, 0, 1), Vec4(1, 0.2f, 1, 0)), "white.dds", SceneGraph::WORLD_UNCONDITIONAL);
    const Vec4 shadowed(0, 0, 0.2f, 1), lit(1.7f, 0, 0, 1), outsideCone(4.5f, 0, 0, 1);

    frame();
    const int unshadowed = brightness(shadowed);
    EXPECT_GT(unshadowed, 60);
    const int litBefore = brightness(lit);
    EXPECT_GT(litBefore, 30);
    EXPECT_LE(brightness(outsideCone), 2);

    l.setCastShadows(true);
    frame();
    EXPECT_LE(brightness(shadowed), 2);
    EXPECT_NEAR(brightness(lit), litBefore, 2);
}
