// Lights through the whole frame: found by the grid's culling through their
// partitioning dummy, drawn in the lighting pass, combined onto the screen;
// a shadowing spot renders its shadow map before it is drawn; a spot lights
// its cone whichever way it points, also when it hangs below a turning,
// moving holder that is the camera.

#include "support/DeferredSceneSupport.h"
#include "support/SceneTestSupport.h"

#include "core/level/TransformOffsetComponent.h"
#include "core/math/Quaternion.h"
#include "render/components/LightComponent.h"

#include <algorithm>
#include <filesystem>

using namespace scenetest;

namespace {

// +z turned towards -y by `angle` radians about x.
using rendertest::aboutX;

// +z turned towards +x by `angle` radians about y.
Quaternion aboutY(float angle) {
    return Quaternion(std::cos(angle / 2), 0, std::sin(angle / 2), 0);
}

Vec4 turned(const Quaternion& q, Vec4 v) {
    const Vec4 r = q.generateRotation() * Vec4(v.x, v.y, v.z, 0);
    return Vec4(r.x, r.y, r.z, 1);
}

}  // namespace

class LightFrameTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* name : {"models/unitsphere.KivraModel", "models/lightCone.KivraModel"})
            std::filesystem::create_symlink(gameRoot() / "assets" / name, root / "assets" / name);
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
    LightComponent& light(Vec4 position, bool spot, float reach, Quaternion orientation = aboutX(1.5707964f),
                          Handle<Object> parent = Handle<Object>()) {
        Placed lamp = placed("Lamp", position, Vec4(1, 1, 1, 0),
                             parent.isValid() ? parent : unchecked_handle_cast<Object>(world));
        lamp.t()->setOrientation(orientation);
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

    // Four walls 5 units from the origin all round, 4 high.
    void room() {
        for (int side = 0; side < 4; ++side) {
            const Quaternion q = aboutY(float(side) * 1.5707964f);
            Placed wall = placed("Wall", turned(q, Vec4(0, 2, 5.25f, 1)), Vec4(11, 4, 0.5f, 0));
            wall.t()->setOrientation(q);
            model(wall, "white.dds", SceneGraph::WORLD_UNCONDITIONAL);
        }
    }

    std::pair<int, int> pixelOf(const Vec4& world) { return pixelOf(cam, world); }
    std::pair<int, int> pixelOf(Handle<Entity> viewer, const Vec4& world) {
        TransformComponent* t = get(get(viewer)->getComponentAs<TransformComponent>(str("transform")));
        ViewerComponent* v = get(get(viewer)->getComponentAs<ViewerComponent>(str("viewer")));
        const Vec4 view = t->getTransformationMatrix(TransformComponent::INVERT | TransformComponent::OMIT_SCALE) *
                          Vec4(world.x, world.y, world.z, 1);
        const Vec4 clip = view * v->getProjectionMatrix(1.0f, float(Height) / float(Width));
        return {int((clip.x / clip.w * 0.5f + 0.5f) * Width), int((0.5f - clip.y / clip.w * 0.5f) * Height)};
    }
    int brightness(const Vec4& world) { return brightness(cam, world); }
    int brightness(Handle<Entity> viewer, const Vec4& world) {
        auto [x, y] = pixelOf(viewer, world);
        EXPECT_TRUE(x >= 0 && x < Width && y >= 0 && y < Height) << world.x << ", " << world.y << ", " << world.z;
        return screen(std::clamp(x, 0, Width - 1), std::clamp(y, 0, Height - 1))[0];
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

TEST_F(LightFrameTest, AShadowingSpotDrawsOnlyTheSquareOfItsMapThatItsConeReadsAndStillShadowsNearItsRim) {
    // Pointing down from 5 above the floor: the cone (half-angle 30 degrees)
    // meets the floor within 2.9 of the middle. A slab halfway up hides the
    // floor 2 from the middle, 22 degrees off the axis.
    LightComponent& l = light(Vec4(0, 5, 0, 1), true, 10.0f);
    placeDummy();
    model(placed("Slab", Vec4(1, 2.5f, 0, 1), Vec4(0.4f, 0.2f, 0.4f, 0)), "white.dds", SceneGraph::WORLD_UNCONDITIONAL);
    const Vec4 nearRim(2, 0, 0, 1);
    frame();
    const int unshadowed = brightness(nearRim);
    EXPECT_GT(unshadowed, 10);
    l.setCastShadows(true);
    frame();
    EXPECT_LE(brightness(nearRim), 2);

    // The map is the window's size; the floor fills the light's whole view,
    // but only the square about the cone's section (as wide as the map is
    // high) is drawn. The rest is cleared: no occluder.
    auto occluder = [&](int x, int y) { return device->readPixelsFloat(target("ShadowMap"), x, y, 1, 1)[0]; };
    EXPECT_NEAR(occluder(Width / 2, Height / 2), 1.0f / 5.0f, 0.02f);
    EXPECT_NEAR(occluder((Width - Height) / 2 + 3, Height / 2), 1.0f / 5.0f, 0.05f);
    for (int x : {0, (Width - Height) / 2 - 3, (Width + Height) / 2 + 3, Width - 1})
        EXPECT_EQ(occluder(x, Height / 2), 0.0f) << x;

    // Without the falloff's power, light reaches outside the cone too, and
    // the whole map is drawn.
    l.setSpotFalloff(0.0f);
    frame();
    EXPECT_NEAR(occluder(0, Height / 2), 1.0f / 5.0f, 0.05f);
}

TEST_F(LightFrameTest, ASpotPointingSidewaysLightsTheWallInsideItsConeOnly) {
    room();
    // The lamp at head height in the middle of the room; a default spot
    // (half-angles 10 and 30 degrees) reaching 8.
    LightComponent& l = light(Vec4(0, 1.5f, 0, 1), true, 8.0f);
    TransformComponent* lamp =
        get(get(checked_handle_cast<Entity>(l.getParent()))->getComponentAs<TransformComponent>(str("transform")));
    TransformComponent* eye = get(get(cam)->getComponentAs<TransformComponent>(str("transform")));
    const struct {
        Vec4 at;  // before the turn: the lamp shines along +z onto the wall at z = 5
        int least, most;
    } points[] = {
        {Vec4(0, 1.5f, 4.95f, 1), 60, 255},                                    // on the axis
        {Vec4(0, 2.3f, 4.95f, 1), 30, 255},                                    // 9 degrees off
        {Vec4(2, 1.5f, 4.95f, 1), 10, 255},                                    // 22 degrees off: between the cones
        {Vec4(-2, 1.5f, 4.95f, 1), 10, 255}, {Vec4(4, 1.5f, 4.95f, 1), 0, 2},  // 39 degrees off: outside
        {Vec4(-4, 1.5f, 4.95f, 1), 0, 2},    {Vec4(3.5f, 3.6f, 4.95f, 1), 0, 2},
        {Vec4(0, 0, 1.5f, 1), 0, 2},  // the floor 45 degrees below the axis
    };
    for (float yaw : {0.0f, 1.5707964f, 3.1415927f, -1.5707964f}) {
        SCOPED_TRACE(yaw);
        // The lamp, and the camera behind and above it, turned to one side
        // of the room.
        const Quaternion q = aboutY(yaw);
        lamp->setOrientation(q);
        eye->setPosition(turned(q, Vec4(0, 3, -3.5f, 1)));
        eye->setOrientation(q * aboutX(0.25f));
        placeDummy();
        frame();
        for (const auto& p : points) {
            const int b = brightness(turned(q, p.at));
            EXPECT_GE(b, p.least) << p.at.x << ", " << p.at.y << ", " << p.at.z;
            EXPECT_LE(b, p.most) << p.at.x << ", " << p.at.y << ", " << p.at.z;
        }
    }
}

TEST_F(LightFrameTest, ASpotCarriedByATurningMovingHolderShinesWhereTheHolderLooks) {
    room();
    // A torch held like the player's flashlight: the holder is the camera,
    // outside the map; the torch hangs right of, below and in front of it;
    // the lamp sits at the torch's front, turned as the torch is. Each
    // follows its parent's place and turn.
    Handle<Entity> holder = camera(Vec4(0, 1.6f, 0, 1), "Holder");
    gm()->pushCamera(holder);
    Placed torch =
        placed("Torch", Vec4(0, 0, 0, 1), Vec4(0.05f, 0.05f, 0.2f, 0), unchecked_handle_cast<Object>(holder));
    get(add<TransformOffsetComponent>(torch.entity, "parentFollower"))->setPositionOffset(Vec4(0.15f, -0.1f, 0.25f, 0));
    LightComponent& l = light(Vec4(0, 0, 0, 1), true, 10.0f, Quaternion(), unchecked_handle_cast<Object>(torch.entity));
    l.setSpotOuterAngle(0.35f);
    l.setSpotInnerAngle(0.2f);
    l.setCastShadows(true);
    Handle<Entity> lamp = checked_handle_cast<Entity>(l.getParent());
    get(add<TransformOffsetComponent>(lamp, "parentFollower"))->setPositionOffset(Vec4(0, 0, 0.2f, 0));
    TransformComponent* eye = get(get(holder)->getComponentAs<TransformComponent>(str("transform")));

    const struct {
        Vec4 position;
        float yaw, pitch;
    } poses[] = {
        {Vec4(0, 1.6f, 0, 1), 0.0f, 0.0f},                 // facing the wall at z = 5
        {Vec4(-2, 1.6f, 1, 1), 1.5707964f, 0.2f},          // walked and turned to x = 5, looking down a little
        {Vec4(1, 1.6f, -1, 1), 3.1415927f + 0.3f, -0.1f},  // towards z = -5, slightly up
        {Vec4(1, 1.6f, 1, 1), -1.5707964f, 0.0f},          // towards x = -5
    };
    for (const auto& pose : poses) {
        SCOPED_TRACE(pose.yaw);
        eye->setPosition(pose.position);
        eye->setOrientation(aboutY(pose.yaw) * aboutX(pose.pitch));
        placeDummy();
        frame();
        // The lamp carries the holder's turn.
        const Vec4 axis =
            get(get(lamp)->getComponentAs<TransformComponent>(str("transform")))->getOrientation().generateRotation() *
            Vec4(0, 0, 1, 0);
        const Vec4 look = (aboutY(pose.yaw) * aboutX(pose.pitch)).generateRotation() * Vec4(0, 0, 1, 0);
        EXPECT_GT(axis.dot(look), 0.999f);
        // Lit where the holder looks, dark at the sides of the picture (28
        // degrees off, outside the 20-degree cone).
        EXPECT_GT(screen(Width / 2, Height / 2)[0], 40);
        EXPECT_LE(screen(3, Height / 2)[0], 2);
        EXPECT_LE(screen(Width - 4, Height / 2)[0], 2);
    }
}
