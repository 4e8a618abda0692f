// What the debug drawers put on the screen, read back by pixels: a 2-D line
// colours the pixels on it, and the profiler's bars and budget arrows appear
// when they are switched on and go when switched off.

#include "support/SceneTestSupport.h"

#include "core/profiler/FunctionTimeProfiler.h"
#include "core/profiler/ProfilerSystem.h"
#include "core/system/GlobalConfigSystem.h"
#include "render/debug/DebugCollectorComponent.h"
#include "render/debug/DebugLineGraphicsComponent.h"
#include "render/debug/DebugTextGraphicsComponent.h"

using namespace scenetest;

class DebugDrawingTest : public SceneTest {
protected:
    void TearDown() override {
        if (GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>())
            config->setDebugDrawEnabled(false);
        if (ProfilerSystem* profiler = getSystemDeref<ProfilerSystem>())
            profiler->setShowResults(false);
        setCurrentLevelResolver(nullptr);
        SceneTest::TearDown();
    }

    template <class T>
    Handle<T> drawer(Handle<Entity> debug, const char* name, SceneGraph::Layer layer) {
        Handle<T> d = add<T>(entity(name, unchecked_handle_cast<Object>(debug)), "graphics2");
        get(d)->setLayer(layer);
        get(d)->onLoadComplete();
        return d;
    }

    // Pixels of the back buffer that are not black.
    int litPixels(int x0 = 0, int y0 = 0, int x1 = Width, int y1 = Height) {
        const std::vector<uint8_t> all = device->readPixels(target("screen"), 0, 0, Width, Height);
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = &all[size_t(y * Width + x) * 4];
                count += (p[0] | p[1] | p[2]) != 0;
            }
        return count;
    }
};

TEST_F(DebugDrawingTest, ATwoDimensionalLineColoursThePixelsOnIt) {
    Handle<DebugLineGraphicsComponent> lines =
        drawer<DebugLineGraphicsComponent>(entity("Debug"), "lineDrawer2D", SceneGraph::SCREEN_DEBUG);
    // Across the window at 0.3 units up: row 120 - 0.3 * 160 = 72.
    get(lines)->addLine(Vec4(0.1f, 0.3f, 0, 1), Vec4(0.9f, 0.3f, 0, 1), Vec4(1, 0, 0, 0.5f));
    frame();
    for (int x : {20, 60, 100, 139}) {
        const bool on = near(screen(x, 72), {255, 0, 0}) || near(screen(x, 71), {255, 0, 0});
        EXPECT_TRUE(on) << x;
    }
    EXPECT_EQ(litPixels(0, 0, Width, 70), 0);
    EXPECT_EQ(litPixels(0, 74, Width, Height), 0);
    EXPECT_EQ(litPixels(0, 0, 14, Height), 0);
    EXPECT_EQ(litPixels(146, 0, Width, Height), 0);

    // Emptied and drawn again: nothing left.
    get(lines)->clear();
    frame();
    EXPECT_EQ(litPixels(), 0);
}

TEST_F(DebugDrawingTest, TheProfilersBarsAppearWhenSwitchedOn) {
    Handle<Entity> debug = entity("Debug");
    add<DebugCollectorComponent>(debug, "debugDrawCollector");
    drawer<DebugLineGraphicsComponent>(debug, "lineDrawer", SceneGraph::WORLD_DEBUG);
    drawer<DebugLineGraphicsComponent>(debug, "lineDrawer2D", SceneGraph::SCREEN_DEBUG);
    drawer<DebugTextGraphicsComponent>(debug, "textDrawer", SceneGraph::WORLD_DEBUG);
    drawer<DebugTextGraphicsComponent>(debug, "textDrawer2D", SceneGraph::SCREEN_DEBUG);
    static Handle<Object> current;
    current = unchecked_handle_cast<Object>(level);
    setCurrentLevelResolver([] { return current; });

    ProfilerSystem* profiler = getSystemDeref<ProfilerSystem>();
    GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>();
    ASSERT_NE(profiler, nullptr);
    ASSERT_NE(config, nullptr);
    profiler->newFrame();
    { FunctionTimeProfiler scope(str("Work"), str("K")); }
    profiler->newFrame();
    config->setDebugDrawEnabled(true);
    AbstractManager* collectors = get(get(level)->getManager(str("debugDrawCollector")));
    ASSERT_NE(collectors, nullptr);

    collectors->doFrame();
    frame();
    EXPECT_EQ(litPixels(), 0);  // bars off

    profiler->setShowResults(true);
    collectors->doFrame();
    frame();
    // The budget arrows stand at x = 1/6, 1/3 and 1/2 from 0.05 to 0.15 up
    // (rows 112 to 96): green, yellow and red.
    EXPECT_GT(litPixels(), 20);
    auto column = [&](int x0, int x1) { return litPixels(x0, 98, x1, 110); };
    EXPECT_GT(column(24, 29), 0);
    EXPECT_GT(column(51, 56), 0);
    EXPECT_GT(column(78, 83), 0);

    profiler->setShowResults(false);
    collectors->doFrame();
    frame();
    EXPECT_EQ(litPixels(), 0);
}
