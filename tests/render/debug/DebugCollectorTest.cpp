// The debug-draw collector and its drawers: which drawer receives what, the
// arrow and star geometry, relative transforms, texts and their orientation,
// the per-frame emptying, missing drawers, and the profiler's bars arriving
// in the screen line drawer.

#include "support/LevelTestSupport.h"
#include "support/LogCapture.h"
#include "support/NearMatchers.h"

#include "core/level/TransformComponent.h"
#include "core/math/Matrix4.h"
#include "core/math/Quaternion.h"
#include "core/profiler/FunctionTimeProfiler.h"
#include "core/profiler/ProfilerSystem.h"
#include "core/system/GlobalConfigSystem.h"
#include "core/time/TimeSource.h"
#include "core/time/TimeSystem.h"
#include "render/debug/DebugCollectorComponent.h"
#include "render/debug/DebugLineGraphicsComponent.h"
#include "render/debug/DebugTextGraphicsComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace leveltest;

namespace {

using LV = DebugLineGraphicsComponent::LineVertex;

// Keeps only a vertex's position, with w set to 0, so it can be compared with Vec4Near over three
// components.
Vec4 pos(const LV& v) {
    return Vec4(v.x, v.y, v.z, 0.0f);
}

// Euclidean distance over x, y and z; w is ignored.
float dist(const Vec4& a, const Vec4& b) {
    const Vec4 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// A "Debug" entity carries the collector and four child drawers named lineDrawer, lineDrawer2D,
// textDrawer and textDrawer2D, all under "graphics2". The tests check which of them receives each
// call.
class DebugCollectorTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        // The config switches debug drawing on and off. TearDown also uses it.
        config = getSystemDeref<GlobalConfigSystem>();
        ASSERT_NE(config, nullptr);
        debug = make("Debug");
        collector = add<DebugCollectorComponent>(debug, "debugDrawCollector");
        lines3D = add<DebugLineGraphicsComponent>(make("lineDrawer", up(debug)), "graphics2");
        lines2D = add<DebugLineGraphicsComponent>(make("lineDrawer2D", up(debug)), "graphics2");
        texts3D = add<DebugTextGraphicsComponent>(make("textDrawer", up(debug)), "graphics2");
        texts2D = add<DebugTextGraphicsComponent>(make("textDrawer2D", up(debug)), "graphics2");
        get(texts3D)->onLoadComplete();
        get(texts2D)->onLoadComplete();
    }
    // Debug drawing is switched off and the level resolver cleared, because one test enables both
    // and sets a resolver over a static handle.
    void TearDown() override {
        config->setDebugDrawEnabled(false);
        setCurrentLevelResolver(nullptr);
        LevelTest::TearDown();
    }
    DebugCollectorComponent& dcc() { return *get(collector); }
    // Returns a reference, so a copy taken earlier keeps seeing lines added later.
    const std::vector<LV>& world() { return get(lines3D)->getVertices(); }
    const std::vector<LV>& screen() { return get(lines2D)->getVertices(); }

    GlobalConfigSystem* config = nullptr;
    Handle<Entity> debug;
    Handle<DebugCollectorComponent> collector;
    Handle<DebugLineGraphicsComponent> lines3D, lines2D;
    Handle<DebugTextGraphicsComponent> texts3D, texts2D;
};

TEST_F(DebugCollectorTest, LinesGoToTheirDrawerWithTheColourAndNoAlpha) {
    // The colour carries an alpha of 0.5; the checks read only r and b.
    const Vec4 red(1, 0, 0, 0.5f);
    dcc().addLine3D(LS_LINE, Vec4(1, 2, 3, 1), Vec4(4, 5, 6, 1), red);
    ASSERT_EQ(world().size(), 2u);
    EXPECT_TRUE(screen().empty());
    EXPECT_EQ(world()[0].x, 1.0f);
    EXPECT_EQ(world()[1].z, 6.0f);
    EXPECT_EQ(world()[0].r, 1.0f);
    EXPECT_EQ(world()[1].b, 0.0f);

    dcc().addLine2D(LS_LINE, Vec4(1, 2, 3, 1), Vec4(4, 5, 6, 1), red);
    dcc().addVector2D(LS_LINE, Vec4(1, 2, 3, 1), Vec4(3, 3, 3, 0), red);
    dcc().addCenteredVector2D(LS_LINE, Vec4(0, 0, 0, 1), Vec4(2, 0, 0, 0), red);
    // Six vertices: two each for the line, the vector and the centred vector.
    ASSERT_EQ(screen().size(), 6u);
    EXPECT_EQ(world().size(), 2u);
    // The vector ends at tail plus vector: (1,2,3) + (3,3,3) = (4,5,6).
    EXPECT_TRUE(Vec4Near(pos(screen()[3]), Vec4(4, 5, 6), 1e-5f, 3));  // tail + vector
    // The centred vector runs from p - v/2 to p + v/2, here (0,0,0) ∓ (1,0,0).
    EXPECT_TRUE(Vec4Near(pos(screen()[4]), Vec4(-1, 0, 0), 1e-5f, 3));
    EXPECT_TRUE(Vec4Near(pos(screen()[5]), Vec4(1, 0, 0), 1e-5f, 3));

    // Clearing keeps nothing of what was collected.
    get(lines3D)->addLine(Vec4(), Vec4(1, 0, 0), red);
    get(lines3D)->clear();
    get(lines3D)->addLine(Vec4(), Vec4(1, 0, 0), red);
    // clear dropped the first line, so only the second pair remains.
    EXPECT_EQ(world().size(), 2u);
}

TEST_F(DebugCollectorTest, VectorsGetAPyramidHeadAtTheirTip) {
    const Vec4 c(0, 1, 0, 1);
    // Straight up: the head's square is spanned by x and z.
    dcc().addVector3D(LS_VECTOR, Vec4(0, 0, 0, 1), Vec4(0, 2, 0, 0), c);
    // The eight head edges come first as corner/apex pairs at even/odd indices; the base sides
    // fill indices 8 to 15; the shaft comes last at 16 and 17.
    ASSERT_EQ(world().size(), 18u);  // four edges, four base sides, the shaft
    const Vec4 apex(0, 2, 0);
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(Vec4Near(pos(world()[2 * k + 1]), apex, 1e-5f, 3));
        const Vec4 corner = pos(world()[2 * k]);
        // For this length-2 vector, the head is 0.2 long, so its square sits at y = 1.8 with
        // half-width 0.05.
        EXPECT_NEAR(corner.y, 1.8f, 1e-6f);
        EXPECT_NEAR(std::fabs(corner.x), 0.05f, 1e-6f);
        EXPECT_NEAR(std::fabs(corner.z), 0.05f, 1e-6f);
    }
    EXPECT_TRUE(Vec4Near(pos(world()[16]), Vec4(0, 0, 0), 1e-5f, 3));
    EXPECT_TRUE(Vec4Near(pos(world()[17]), Vec4(0, 1.8f, 0), 1e-5f, 3));

    // Straight down: the same square, below the tip.
    get(lines3D)->clear();
    dcc().addVector3D(LS_VECTOR, Vec4(0, 0, 0, 1), Vec4(0, -2, 0, 0), c);
    // Index 0 is a corner, now 0.2 above the tip at -2.
    EXPECT_NEAR(world()[0].y, -1.8f, 1e-6f);
    EXPECT_NEAR(std::fabs(world()[0].x), 0.05f, 1e-6f);

    // A centred vector: apex at p + v/2, shaft from p - v/2.
    get(lines3D)->clear();
    // With p = (1,1,1) and v = (2,0,0), the apex is at (2,1,1) and the shaft runs from (0,1,1) to
    // (1.8,1,1), where the head begins.
    dcc().addCenteredVector3D(LS_VECTOR, Vec4(1, 1, 1, 1), Vec4(2, 0, 0, 0), c);
    EXPECT_TRUE(Vec4Near(pos(world()[1]), Vec4(2, 1, 1), 1e-5f, 3));
    EXPECT_TRUE(Vec4Near(pos(world()[16]), Vec4(0, 1, 1), 1e-5f, 3));
    EXPECT_TRUE(Vec4Near(pos(world()[17]), Vec4(1.8f, 1, 1), 1e-5f, 3));
}

TEST_F(DebugCollectorTest, AZeroVectorIsAStar) {
    dcc().addVector3D(LS_VECTOR, Vec4(3, 0, 0, 1), Vec4(0, 0, 0, 0), Vec4(1, 1, 1, 1));
    // A zero-length vector draws four segments and no head.
    ASSERT_EQ(world().size(), 8u);
    for (size_t k = 0; k < 8; k += 2) {
        // Each segment is 0.2·√3 long and has its midpoint at the given point (3,0,0).
        EXPECT_NEAR(dist(pos(world()[k]), pos(world()[k + 1])), 0.2f * std::sqrt(3.0f), 1e-5f);
        EXPECT_TRUE(Vec4Near((pos(world()[k]) + pos(world()[k + 1])) * 0.5f, Vec4(3, 0, 0), 1e-5f, 3));
    }
}

TEST_F(DebugCollectorTest, RelativeTransformMovesPointsButNotDirections) {
    Handle<Entity> e = make("Moved");
    Handle<TransformComponent> t = add<TransformComponent>(e, "transform");
    get(t)->setPosition(Vec4(10, 0, 0, 1));
    // The start point has w = 1 and the end point w = 0. Only the point should pick up the
    // transform's (10,0,0).
    dcc().addLine3D(LS_LINE, Vec4(1, 0, 0, 1), Vec4(1, 0, 0, 0), Vec4(1, 1, 1, 1), t);
    ASSERT_EQ(world().size(), 2u);
    EXPECT_TRUE(Vec4Near(pos(world()[0]), Vec4(11, 0, 0), 1e-5f, 3));
    EXPECT_TRUE(Vec4Near(pos(world()[1]), Vec4(1, 0, 0), 1e-5f, 3));

    // A dead transform leaves the points as given.
    get(e)->murder();
    // Once cremated, the transform handle no longer resolves. The new line's start stays at
    // (1,0,0) and lands at index 2, after the first pair.
    cremateDeadObjects();
    dcc().addLine3D(LS_LINE, Vec4(1, 0, 0, 1), Vec4(2, 0, 0, 1), Vec4(1, 1, 1, 1), t);
    EXPECT_TRUE(Vec4Near(pos(world()[2]), Vec4(1, 0, 0), 1e-5f, 3));
}

TEST_F(DebugCollectorTest, UnknownShapesAndMissingDrawersDrawNothingAndSaySo) {
    LogCapture log;
    // Shape 7 is not a known shape: no vertices are added and a message is logged.
    dcc().addLine3D(static_cast<LineShape>(7), Vec4(), Vec4(1, 0, 0), Vec4(1, 1, 1, 1));
    EXPECT_TRUE(world().empty());
    EXPECT_TRUE(log.contains("Unknown shape."));

    get(get(lines2D)->getParent())->murder();
    cremateDeadObjects();
    // Two lines aimed at the dead 2-D drawer, then a frame. The check below expects exactly one
    // log line naming that drawer's path, not one per call.
    dcc().addLine2D(LS_LINE, Vec4(), Vec4(1, 0, 0), Vec4(1, 1, 1, 1));
    dcc().addLine2D(LS_LINE, Vec4(), Vec4(1, 0, 0), Vec4(1, 1, 1, 1));
    dcc().doFrame();
    int reports = 0;
    for (const LogCapture::Line& entry : log.lines)
        reports += entry.message.find("lineDrawer2D/graphics2") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

TEST_F(DebugCollectorTest, TextsAreLaidOutCentredAndTurned) {
    dcc().addText3D(str("Hi"), Vec4(5, 0, 0, 1), 1.0f);
    const std::vector<FontAsset::GlyphVertex>& v = get(texts3D)->getVertices();
    // 12 vertices: six per character for the two characters of "Hi".
    ASSERT_EQ(v.size(), 12u);
    EXPECT_TRUE(get(texts2D)->getVertices().empty());
    // Centred on x = 5: "Hi" is 0.515625 wide.
    float lo = 1e9f, hi = -1e9f;
    for (const FontAsset::GlyphVertex& g : v) {
        lo = std::min(lo, g.x);
        hi = std::max(hi, g.x);
        EXPECT_FLOAT_EQ(g.z, 0.0f);
    }
    // At size 1, "Hi" is 0.515625 wide, so it spans 5 ∓ 0.2578125.
    EXPECT_NEAR(lo, 5.0f - 0.2578125f, 1e-5f);
    EXPECT_NEAR(hi, 5.0f + 0.2578125f, 1e-5f);

    // A quarter turn about +y through the relative transform: the block now
    // runs along z.
    get(texts3D)->clear();
    Handle<TransformComponent> t = add<TransformComponent>(make("Turned"), "transform");
    // h is both the cosine and the sine of 45 degrees, half of the quarter turn.
    const float h = std::sqrt(0.5f);
    get(t)->setOrientation(Quaternion(h, 0, h, 0));
    dcc().addText3D(str("Hi"), Vec4(0, 0, 0, 1), 1.0f, Quaternion(), t);
    // v refers to the drawer's vector, so it already holds the turned text: every x sits near 0
    // and the width now lies along z.
    for (const FontAsset::GlyphVertex& g : v)
        EXPECT_NEAR(g.x, 0.0f, 1e-5f);
    float zlo = 1e9f, zhi = -1e9f;
    for (const FontAsset::GlyphVertex& g : v) {
        zlo = std::min(zlo, g.z);
        zhi = std::max(zhi, g.z);
    }
    EXPECT_NEAR(zhi - zlo, 0.515625f, 1e-5f);

    // Billboard with no player: drawn unturned in the world drawer.
    get(texts3D)->clear();
    dcc().addTextBillboard(str("ab"), Vec4(0, 0, 0, 1), 1.0f);
    // With no player to face, "ab" is drawn as plain text in the world drawer: two characters, 12
    // vertices.
    EXPECT_EQ(v.size(), 12u);
}

TEST_F(DebugCollectorTest, ALongTextIsCutBetweenCharactersWithOneWarningPerDrawer) {
    // A megabyte of text whose cut falls inside a two-byte character: the
    // drawer lays out the 65535 characters before it, not the megabyte.
    const std::string big = std::string(65535, 'x') + "\xC3\xA9" + std::string(1 << 20, 'x');
    const size_t quad = 6;
    LogCapture log;
    dcc().addText2D(str(big.c_str()), Vec4(), 1.0f);
    // Only the 65535 single-byte characters before the two-byte character are laid out, at six
    // vertices each.
    EXPECT_EQ(get(texts2D)->getVertices().size(), 65535 * quad);
    EXPECT_EQ(
        log.count("a text of " + std::to_string(big.size()) + " bytes is cut to its first 65535.", Logger_::I_WARNING),
        1u);
    // Handed again the next frame: cut again, not reported again.
    dcc().addText2D(str(big.c_str()), Vec4(), 1.0f);
    // Nothing cleared the drawer, so its vertices double, while the warning is still counted once.
    EXPECT_EQ(get(texts2D)->getVertices().size(), 2 * 65535 * quad);
    EXPECT_EQ(log.count("is cut to its first", Logger_::I_WARNING), 1u);
    // The world drawer reports its own.
    dcc().addText3D(str(big.c_str()), Vec4(), 1.0f);
    EXPECT_EQ(get(texts3D)->getVertices().size(), 65535 * quad);
    // The world drawer has its own one-time warning, so the count reaches 2.
    EXPECT_EQ(log.count("is cut to its first", Logger_::I_WARNING), 2u);
}

TEST_F(DebugCollectorTest, EachFrameStartsEmptyAndDrawsOnlyWhenSwitchedOn) {
    dcc().addLine3D(LS_LINE, Vec4(), Vec4(1, 0, 0), Vec4(1, 1, 1, 1));
    dcc().addText2D(str("x"), Vec4(), 1.0f);
    // Debug drawing was never switched on here, so this frame only empties the drawers.
    manager("debugDrawCollector")->doFrame();  // off: emptied, nothing asked
    EXPECT_TRUE(world().empty());
    EXPECT_TRUE(get(texts2D)->getVertices().empty());
}

// A clock the test moves by hand.
class HandClock : public TimeSource {
public:
    // With 1000 ticks per second, the hand-set readings are milliseconds. newFrame always answers
    // 0.
    TimerTicks ticksPerSecond() override { return 1000; }
    TimerTicks newFrame() override { return 0; }
    TimerTicks now() override { return reading; }
    TimerTicks reading = 0;
};

TEST_F(DebugCollectorTest, TheProfilersBarsAppearWhenSwitchedOn) {
    Handle<Object> clockHandle = createRegisteredObject<HandClock>(DefaultAllocator(), defaultAllocationCategory);
    extraRoots.push_back(clockHandle);
    HandClock* clock = static_cast<HandClock*>(clockHandle.lookup().get());
    // From here on, the TimeSystem reads the hand clock.
    getSystemDeref<TimeSystem>()->setSource(unchecked_handle_cast<TimeSource>(clockHandle));
    ProfilerSystem* profiler = getSystemDeref<ProfilerSystem>();
    ASSERT_NE(profiler, nullptr);
    // The profiler frame opens at reading 0. The "Work" scope runs from 100 to 300, and the frame
    // closes at 500.
    profiler->newFrame();
    clock->reading = 100;
    {
        FunctionTimeProfiler scope(str("Work"), str("K"));
        clock->reading = 300;
    }
    clock->reading = 500;
    profiler->newFrame();

    // Static, so the lambda can return it without a capture.
    static Handle<Object> current;
    current = up(level);
    setCurrentLevelResolver([] { return current; });
    config->setDebugDrawEnabled(true);

    manager("debugDrawCollector")->doFrame();
    // Debug drawing is on but the profiler results are hidden, so no bars are drawn.
    EXPECT_TRUE(screen().empty());  // bars off

    profiler->setShowResults(true);
    manager("debugDrawCollector")->doFrame();
    // The frame and the scope as bars, three budget arrows of 9 segments.
    ASSERT_EQ(screen().size(), 2u * (2 + 3 * 9));
    EXPECT_TRUE(Vec4Near(pos(screen()[2]), Vec4(1.0f, 0.108f, 0.0f), 1e-5f, 3));
    // The scope's bar runs from x = 1 to x = 3, in step with its readings of 100 and 300.
    EXPECT_TRUE(Vec4Near(pos(screen()[3]), Vec4(3.0f, 0.108f, 0.0f), 1e-5f, 3));
    EXPECT_TRUE(world().empty());

    // Switched off again: the next frame shows nothing.
    config->setDebugDrawEnabled(false);
    manager("debugDrawCollector")->doFrame();
    // The collector's frame empties the screen drawer and adds nothing while debug drawing is off.
    EXPECT_TRUE(screen().empty());
    // TearDown does not reset this flag, so the test hides the results itself.
    profiler->setShowResults(false);
}

}  // namespace
