#include "support/SceneTestSupport.h"

#include "core/base/Logger.h"
#include "core/time/TimeKeeper.h"
#include "core/time/TimeSystem.h"
#include "game/player/PlayerComponent.h"
#include "render/model/MeshFormat.h"
#include "support/LogCapture.h"

#include <algorithm>

using namespace scenetest;

namespace {

// The combine's ambient constant for a scene ambient a.
std::vector<int> lit(std::vector<int> albedo, float a) {
    const float k[3] = {0.1f * a, 0.1f * a, 0.08f * a};
    for (int i = 0; i < 3; ++i)
        albedo[size_t(i)] = int(std::lround(std::min(1.0f, albedo[size_t(i)] / 255.0f * k[i]) * 255.0f));
    return albedo;
}

}  // namespace

class SceneFrameTest : public SceneTest {};

TEST_F(SceneFrameTest, UnlitAlbedoIsScaledByTheAmbientAndDissolvesToItsColour) {
    gm()->pushCamera(camera(Vec4(0, 0, -5, 1)));
    Placed wall = placed("Wall", Vec4(0, 0, 0, 1), Vec4(4, 4, 1, 0));
    Handle<QuadComponent2> q = quad(wall, "red.dds", SceneGraph::WORLD_UNCONDITIONAL);
    get(q)->setHorizontalAnchorPoint(FlatGraphicsComponent::H_MIDDLE);
    get(q)->setVerticalAnchorPoint(FlatGraphicsComponent::V_MIDDLE);
    gm()->setSceneAmbient(5.0f);
    frame();
    EXPECT_TRUE(near(screen(Width / 2, Height / 2), lit({255, 128, 64}, 5.0f))) << screen(Width / 2, Height / 2)[0];
    EXPECT_TRUE(near(screen(2, 2), {0, 0, 0}));  // nothing there: no albedo

    gm()->setDissolveColor(Vec4(1, 1, 1, 1));
    gm()->setDissolveAmount(1.0f);
    frame();
    EXPECT_TRUE(near(screen(Width / 2, Height / 2), {255, 255, 255}));
    EXPECT_TRUE(near(screen(2, 2), {255, 255, 255}));
    gm()->setDissolveAmount(0.5f);
    gm()->setDissolveColor(Vec4(0, 0, 1, 1));
    frame();
    EXPECT_TRUE(near(screen(2, 2), {0, 0, 128}, 2));
}

TEST_F(SceneFrameTest, AFrameWhoseGBufferStaysEmptyHasTheCombinedPictureWithoutShadingIt) {
    gm()->pushCamera(camera(Vec4(0, 0, -5, 1)));
    gm()->setDissolveColor(Vec4(0.2f, 0.6f, 1, 1));
    gm()->setDissolveAmount(0.5f);
    const uint64_t before = device->drawCallCount();
    frame();
    EXPECT_EQ(device->drawCallCount(), before);
    const std::vector<int> flat = screen(Width / 2, Height / 2);
    EXPECT_TRUE(near(flat, {26, 77, 128}, 1));
    EXPECT_EQ(screen(2, 2), flat);

    // Something drawn behind the camera: the combine shades every pixel, to
    // the very same colour where nothing is seen.
    quad(placed("Behind", Vec4(0, 0, -10, 1), Vec4(1, 1, 1, 0)), "red.dds", SceneGraph::WORLD_UNCONDITIONAL);
    const uint64_t before2 = device->drawCallCount();
    frame();
    EXPECT_EQ(device->drawCallCount() - before2, 2u);
    EXPECT_EQ(screen(Width / 2, Height / 2), flat);
    EXPECT_EQ(screen(2, 2), flat);
}

// The picture's wobble at low sanity moves with the level's clock: the same
// scene drawn a moment later lies elsewhere along its edges. Standing still
// it would read as a bent but steady picture; at full sanity nothing moves.
TEST_F(SceneFrameTest, TheInsanityWobbleMovesWithTheLevelsClock) {
    gm()->pushCamera(camera(Vec4(0, 0, -5, 1)));
    gm()->setSceneAmbient(5.0f);
    // Red squares on black: their edges are what the wobble moves.
    for (int i = 0; i < 3; ++i) {
        const std::string name = "Square" + std::to_string(i);
        Placed square = placed(name.c_str(), Vec4(-2.4f + 1.6f * float(i), 0, 0, 1), Vec4(1, 2, 1, 0));
        Handle<QuadComponent2> q = quad(square, "red.dds", SceneGraph::WORLD_UNCONDITIONAL);
        get(q)->setHorizontalAnchorPoint(FlatGraphicsComponent::H_MIDDLE);
        get(q)->setVerticalAnchorPoint(FlatGraphicsComponent::V_MIDDLE);
    }
    PlayerComponent* player = get(add<PlayerComponent>(entity("Player"), "player"));
    TimeKeeper* clock = get(level)->getMasterTimer();
    TimeSystem* time = getSystemDeref<TimeSystem>();
    ASSERT_TRUE(player && clock && time);
    const TimerTicks halfSecond = time->toTicks(0.5);
    auto picture = [&] {
        frame();
        return device->readPixels(target("screen"), 0, 0, Width, Height);
    };
    // Pixels whose colour differs by more than a trace between two pictures.
    auto changed = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int n = 0;
        for (size_t i = 0; i + 3 < std::min(a.size(), b.size()); i += 4)
            n += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 24;
        return n;
    };

    for (const float sanity : {100.0f, 0.0f}) {
        SCOPED_TRACE(sanity);
        player->setSanity(sanity);
        const std::vector<uint8_t> first = picture();
        ASSERT_EQ(first.size(), size_t(Width * Height * 4));
        EXPECT_EQ(changed(first, picture()), 0) << "the clock stood still";
        clock->newFrame(halfSecond);
        const int moved = changed(first, picture());
        if (sanity == 100.0f)
            EXPECT_EQ(moved, 0) << "a steady picture at full sanity";
        else
            EXPECT_GT(moved, 60) << "the wobble moved the squares' edges";
    }
}

TEST_F(SceneFrameTest, ScreenQuadsCoverTheirAnchoredRectangles) {
    // 160 x 120: one normalised unit is 160 pixels; y runs up from the bottom.
    Handle<QuadComponent2> low =
        quad(placed("Low", Vec4(0.25f, 0.25f, 0, 1), Vec4(0.25f, 0.125f, 1, 0)), "green.dds", SceneGraph::SCREEN);
    Handle<QuadComponent2> high =
        quad(placed("High", Vec4(0.875f, 0.75f, 0, 1), Vec4(0.125f, 0.25f, 1, 0)), "blue.dds", SceneGraph::SCREEN);
    get(high)->setHorizontalAnchorPoint(FlatGraphicsComponent::H_RIGHT);
    get(high)->setVerticalAnchorPoint(FlatGraphicsComponent::V_TOP);
    EXPECT_EQ(get(low)->getWidth(), 0.25f);
    EXPECT_EQ(get(low)->getHeight(), 0.125f);
    frame();  // no camera: the screen passes still draw
    // low: x 40..80, y 40..60 from the bottom = rows 60..80 from the top.
    EXPECT_TRUE(near(screen(41, 79), {0, 255, 0}));
    EXPECT_TRUE(near(screen(78, 61), {0, 255, 0}));
    EXPECT_TRUE(near(screen(38, 70), {0, 0, 0}));
    EXPECT_TRUE(near(screen(82, 70), {0, 0, 0}));
    EXPECT_TRUE(near(screen(60, 58), {0, 0, 0}));
    EXPECT_TRUE(near(screen(60, 82), {0, 0, 0}));
    // high: its upper-right corner at (140, 120 - 120) = (140, 0): x 120..140, rows 0..40.
    EXPECT_TRUE(near(screen(121, 1), {0, 0, 255}));
    EXPECT_TRUE(near(screen(138, 38), {0, 0, 255}));
    EXPECT_TRUE(near(screen(142, 20), {0, 0, 0}));
    EXPECT_TRUE(near(screen(118, 20), {0, 0, 0}));
    EXPECT_TRUE(near(screen(130, 42), {0, 0, 0}));
    // The screen camera stands over the middle of the window.
    const Vec4 at = get(get(screenCamera)->getComponentAs<TransformComponent>(str("transform")))->getPosition();
    EXPECT_FLOAT_EQ(at.x, 0.5f);
    EXPECT_FLOAT_EQ(at.y, 0.375f);
    EXPECT_FLOAT_EQ(at.z, -1.0f);

    // setTexture shows the new picture in the next frame.
    get(low)->setTexture(str("red.dds"));
    frame();
    EXPECT_TRUE(near(screen(60, 70), {255, 128, 64}));
}

TEST_F(SceneFrameTest, ModelsOfOneMeshAndTextureAreOneDrawAndCullingSkipsWhatTheCameraCannotSee) {
    Handle<MapRootEntity> m = map();
    const Handle<Object> mapObject = unchecked_handle_cast<Object>(m);
    gm()->pushCamera(camera(Vec4(0, 1, -5, 1)));
    gm()->setSceneAmbient(10.0f);
    Placed a = placed("A", Vec4(-1, 0.5f, 0, 1), Vec4(1, 1, 1, 0), mapObject);
    Placed b = placed("B", Vec4(1, 0.5f, 0, 1), Vec4(1, 1, 1, 0), mapObject);
    Placed behind = placed("Behind", Vec4(0, 0.5f, -15, 1), Vec4(1, 1, 1, 0), mapObject);
    for (const Placed* p : {&a, &b, &behind}) {
        model(*p, "green.dds", SceneGraph::WORLD);
        volume(*p);
    }

    // Culling by the camera's footprint in the map's grid.
    SceneGraph::LayerComponentList seen;
    const std::vector<Vec4> footprint = graph()->calcFrustumHullTriangles(gm()->getCurrentCamera());
    ASSERT_FALSE(footprint.empty());
    ASSERT_TRUE(
        graph()->collectVisibleObjectsInMap(m, footprint, seen, getNextRequestHandle(), SceneGraph::WORLD).succeeded());
    ASSERT_EQ(seen.size(), 2u);
    for (const Handle<GraphicsComponent2>& h : seen)
        EXPECT_NE(get(h)->getParent(), unchecked_handle_cast<Object>(behind.entity));

    const uint64_t before = device->drawCallCount();
    frame();
    EXPECT_EQ(device->drawCallCount() - before, 2u);  // the two models, then the combine
    EXPECT_TRUE(near(screen(Width / 2 - 20, Height / 2 + 10), {0, 255, 0}, 4));
    EXPECT_TRUE(near(screen(Width / 2 + 20, Height / 2 + 10), {0, 255, 0}, 4));
    EXPECT_TRUE(near(screen(Width / 2, 5), {0, 0, 0}));

    // A third model with another texture is a batch of its own.
    Placed c = placed("C", Vec4(0, 2.5f, 2, 1), Vec4(1, 1, 1, 0), mapObject);
    model(c, "red.dds", SceneGraph::WORLD);
    volume(c);
    const uint64_t before2 = device->drawCallCount();
    frame();
    EXPECT_EQ(device->drawCallCount() - before2, 3u);
}

TEST_F(SceneFrameTest, AnEmptyCameraStackDrawsOnlyTheScreenPasses) {
    quad(placed("World", Vec4(0, 0, 0, 1), Vec4(4, 4, 1, 0)), "red.dds", SceneGraph::WORLD_UNCONDITIONAL);
    graphics->setLastFrameCamera(Handle<Entity>());
    const uint64_t before = device->drawCallCount();
    frame();
    EXPECT_EQ(device->drawCallCount(), before);  // no combine, no world
    EXPECT_FALSE(graphics->getLastFrameCamera().isValid());
    quad(placed("Hud", Vec4(0, 0, 0, 1), Vec4(1, 1, 1, 0)), "red.dds", SceneGraph::SCREEN);
    const uint64_t before2 = device->drawCallCount();
    frame();
    EXPECT_EQ(device->drawCallCount() - before2, 1u);
}

TEST_F(SceneFrameTest, TheCameraStack) {
    Handle<Entity> c1 = camera(Vec4(0, 0, 0, 1), "C1");
    Handle<Entity> c2 = camera(Vec4(0, 0, 0, 1), "C2");
    Handle<Entity> c3 = camera(Vec4(0, 0, 0, 1), "C3");
    EXPECT_FALSE(gm()->getCurrentCamera().isValid());
    graphics->setLastFrameCamera(Handle<Entity>());
    gm()->setCurrentCamera(c1);  // on an empty stack: a push
    EXPECT_EQ(gm()->getCurrentCamera(), c1);
    EXPECT_EQ(graphics->getLastFrameCamera(), c1);
    gm()->popCamera();  // the first camera stays
    EXPECT_EQ(gm()->getCameraStack().size(), 1u);
    gm()->pushCamera(c2);
    EXPECT_EQ(graphics->getLastFrameCamera(), c1);  // until the next frame
    gm()->setCurrentCamera(c3);
    EXPECT_EQ(gm()->getCameraStack(), (std::vector<Handle<Entity>>{c1, c3}));
    gm()->pushCamera(c2);
    gm()->popCamera();
    EXPECT_EQ(gm()->getCurrentCamera(), c3);
    frame();
    EXPECT_EQ(graphics->getLastFrameCamera(), c3);
}

TEST_F(SceneFrameTest, AMissingTextureDrawsWithTheFallbackAndTheFrameGoesOn) {
    LogCapture log;
    gm()->pushCamera(camera(Vec4(0, 0, -5, 1)));
    gm()->setSceneAmbient(10.0f);
    Placed wall = placed("Wall", Vec4(-2, -2, 0, 1), Vec4(4, 4, 1, 0));
    quad(wall, "nothere.dds", SceneGraph::WORLD_UNCONDITIONAL);
    quad(placed("Hud", Vec4(0, 0, 0, 1), Vec4(0.1f, 0.1f, 1, 0)), "blue.dds", SceneGraph::SCREEN);
    frame();
    frame();
    EXPECT_TRUE(near(screen(Width / 2, Height / 2), {128, 128, 102}, 3));  // grey x ambient
    EXPECT_TRUE(near(screen(2, Height - 2), {0, 0, 255}));                 // later passes ran
    EXPECT_EQ(log.count("nothere.dds\" is not available"), 1u);
}

TEST_F(SceneFrameTest, AnUpperLevelsScreenStaysOverTheWorldOfTheLevelBelowIt) {
    // The upper level (the editor) has no camera, only a screen quad at the
    // bottom-left; the stopped level below it (the edited one) draws its
    // world over the whole window. Their managers run at equal priorities,
    // the upper level's first.
    quad(placed("Hud", Vec4(0, 0, 0, 1), Vec4(0.25f, 0.25f, 1, 0)), "blue.dds", SceneGraph::SCREEN);
    Handle<Coordinator> below = construct<Coordinator>(defaultAllocationCategory);
    get(below)->setName(str("Level"));
    get(below)->setParent(unchecked_handle_cast<Object>(level));  // dies with the upper level
    const Handle<Object> belowObject = unchecked_handle_cast<Object>(below);
    GraphicsManager2* belowGraphics =
        get(checked_handle_cast<GraphicsManager2>(get(below)->getManager(str("graphics2"))));
    ASSERT_NE(belowGraphics, nullptr);
    if (!get(below)->getDescendantByPath(str("ScreenViewer")).lookup()) {
        Handle<Entity> sv = entity("ScreenViewer", belowObject);
        add<TransformComponent>(sv, "transform");
        get(add<ViewerComponent>(sv, "viewer"))->setProjectionType(ViewerComponent::PARALLEL);
    }
    Handle<Entity> eye = entity("Camera", belowObject);
    get(add<TransformComponent>(eye, "transform"))->setPosition(Vec4(0, 0, -5, 1));
    add<ViewerComponent>(eye, "viewer");
    belowGraphics->pushCamera(eye);
    belowGraphics->setSceneAmbient(5.0f);
    Handle<QuadComponent2> wall = quad(placed("Wall", Vec4(0, 0, 0, 1), Vec4(40, 40, 1, 0), belowObject), "red.dds",
                                       SceneGraph::WORLD_UNCONDITIONAL);
    get(wall)->setHorizontalAnchorPoint(FlatGraphicsComponent::H_MIDDLE);
    get(wall)->setVerticalAnchorPoint(FlatGraphicsComponent::V_MIDDLE);
    get(below)->setLoopState(Coordinator::LOOP_STOP);
    get(level)->setSubCoordinator(below);

    get(level)->doFrame();  // the systems' beginFrame, both levels, endFrame, present
    const std::vector<int> wallColour = lit({255, 128, 64}, 5.0f);
    EXPECT_TRUE(near(screen(Width / 2, Height / 2), wallColour));  // the world below is drawn ...
    EXPECT_TRUE(near(screen(100, 100), wallColour));
    EXPECT_TRUE(near(screen(10, Height - 10), {0, 0, 255}));  // ... and the upper screen over it
    EXPECT_TRUE(near(screen(38, Height - 38), {0, 0, 255}));
}
