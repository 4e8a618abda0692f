// The debug views of the collision shapes and the grid, as the debug-draw
// collector receives them: hit boxes (also under event triggers and force
// volumes) behind their switch, and the grid's cell labels.

#include "support/SpecialBodiesTestSupport.h"

#include "core/debug/IDebugDrawCollector.h"
#include "core/system/GlobalConfigSystem.h"
#include "physics/broadphase/PartitioningGrid.h"
#include "physics/triggers/EventTriggerVolume.h"
#include "physics/triggers/ForceVolumeComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace bodytest;

namespace {

// What a collector is handed, in order.
class DebugRecorder : public Object, public IDebugDrawCollector {
public:
    struct Line {
        LineShape shape;
        Vec4 start, end, color;
        Handle<TransformComponent> relativeTo;
        uint32_t flags;
    };
    struct Text {
        std::string text;
        Vec4 center;
        float lineHeight;
    };
    void addLine3D(LineShape shape, Vec4 start, Vec4 end, Vec4 color, Handle<TransformComponent> relativeTo,
                   uint32_t flags) override {
        lines.push_back({shape, start, end, color, relativeTo, flags});
    }
    void addVector3D(LineShape shape, Vec4 tail, Vec4 vector, Vec4 color, Handle<TransformComponent> relativeTo,
                     uint32_t flags) override {
        lines.push_back({shape, tail, tail + vector, color, relativeTo, flags});
    }
    void addVector2D(LineShape, Vec4, Vec4, Vec4, Handle<TransformComponent>, uint32_t) override {}
    void addTextBillboard(const String& text, Vec4 center, float lineHeight, Handle<TransformComponent>,
                          uint32_t) override {
        texts.push_back({std::string(text.view()), center, lineHeight});
    }
    size_t count(Vec4 color) const {
        return size_t(std::count_if(lines.begin(), lines.end(), [&](const Line& l) { return l.color == color; }));
    }
    std::vector<Line> lines;
    std::vector<Text> texts;
};

const Vec4 violet(0.5f, 0.0f, 1.0f, 1.0f);
const Vec4 dimViolet(0.5f, 0.0f, 0.5f, 0.5f);

class VolumeDebugViewTest : public SpecialBodiesTest {
protected:
    void SetUp() override {
        SpecialBodiesTest::SetUp();
        Handle<Object> h = createRegisteredObject<DebugRecorder>(DefaultAllocator(), defaultAllocationCategory);
        extraRoots.push_back(h);
        recorder = static_cast<DebugRecorder*>(h.lookup().get());
        dcc = unchecked_handle_cast<DebugCollectorComponent>(h);
        config = getSystemDeref<GlobalConfigSystem>();
        ASSERT_NE(config, nullptr);
    }

    // The hit-box lines among what was recorded: each is one edge of the box
    // of half extents `half` in the volume's own transform without scale.
    void expectBox(Handle<Entity> e, Vec4 half, Vec4 color) {
        const Handle<TransformComponent> t = get(e)->getComponentAs<TransformComponent>(str("transform"));
        ASSERT_EQ(recorder->count(color), 12u);
        float total = 0.0f;
        for (const DebugRecorder::Line& l : recorder->lines) {
            if (!(l.color == color))
                continue;
            EXPECT_EQ(l.shape, LS_LINE);
            EXPECT_EQ(l.relativeTo, t);
            EXPECT_EQ(l.flags, uint32_t(TransformComponent::OMIT_SCALE));
            for (const Vec4& p : {l.start, l.end}) {
                EXPECT_EQ(std::fabs(p.x), half.x);
                EXPECT_EQ(std::fabs(p.y), half.y);
                EXPECT_EQ(std::fabs(p.z), half.z);
                EXPECT_EQ(p.w, 1.0f);
            }
            total += (l.end - l.start).magnitude();
        }
        // Four edges along each axis.
        EXPECT_FLOAT_EQ(total, 8.0f * (half.x + half.y + half.z));
    }

    DebugRecorder* recorder = nullptr;
    Handle<DebugCollectorComponent> dcc;
    GlobalConfigSystem* config = nullptr;
};

TEST_F(VolumeDebugViewTest, HitBoxesAreDrawnOnlyWithTheirSwitchAndEveryTypeAsABox) {
    Handle<Entity> crate = entityAt("Crate", Vec4(3, 0, 1, 1));
    Handle<BoundingVolume> box = volume(crate, BV_BOX);
    get(box)->setHitBox(Vec4(2, 1, 4, 0));
    get(box)->applyDebugDraw(dcc);
    EXPECT_TRUE(recorder->lines.empty()) << "switched off";

    config->setDebugDrawHitBoxes(true);
    get(box)->applyDebugDraw(dcc);
    expectBox(crate, Vec4(1, 0.5f, 2, 0), violet);

    // A sphere draws the same box; a partitioning dummy draws it dimmer.
    recorder->lines.clear();
    get(box)->setVolumeType(BV_SPHERE);
    get(box)->setIsPartitioningDummy(true);
    get(box)->applyDebugDraw(dcc);
    expectBox(crate, Vec4(1, 0.5f, 2, 0), dimViolet);

    // Without a transform there is nothing to draw it in.
    recorder->lines.clear();
    Handle<BoundingVolume> loose = volume(make("Loose"), BV_BOX);
    get(loose)->applyDebugDraw(dcc);
    EXPECT_TRUE(recorder->lines.empty());
}

TEST_F(VolumeDebugViewTest, EventTriggersAndForceVolumesDrawTheirHitBox) {
    config->setDebugDrawHitBoxes(true);
    Handle<Entity> door = entityAt("Doorway", Vec4(0, 0, 5, 1));
    Handle<EventTriggerVolume> trigger = volume<EventTriggerVolume>(door, BV_BOX);
    get(trigger)->setHitBox(Vec4(1, 2, 1, 0));
    get(trigger)->applyDebugDraw(dcc);
    expectBox(door, Vec4(0.5f, 1, 0.5f, 0), violet);
    EXPECT_EQ(recorder->lines.size(), 12u);

    recorder->lines.clear();
    Handle<Entity> fan = entityAt("Fan", Vec4(-2, 0, 0, 1));
    Handle<ForceVolumeComponent> force = volume<ForceVolumeComponent>(fan, BV_BOX);
    get(force)->setHitBox(Vec4(2, 2, 2, 0));
    get(force)->onLoadComplete();
    get(force)->doFrame();  // idle and empty: a red arrow
    get(force)->applyDebugDraw(dcc);
    expectBox(fan, Vec4(1, 1, 1, 0), violet);
    const Vec4 red(1, 0, 0, 1);
    ASSERT_GE(recorder->count(red), 1u);
    EXPECT_EQ(recorder->lines[12].shape, LS_VECTOR) << "the box first, then the force's arrow";
    EXPECT_EQ(recorder->lines[12].color, red);

    // Switched off, the arrows stay and the box goes.
    recorder->lines.clear();
    config->setDebugDrawHitBoxes(false);
    get(force)->applyDebugDraw(dcc);
    EXPECT_EQ(recorder->count(violet), 0u);
    EXPECT_GE(recorder->count(red), 1u);
}

TEST_F(VolumeDebugViewTest, GridCellsCarryTheirLabels) {
    Handle<Entity> holder = make(".MapData_partitioningGrid");
    Handle<PartitioningGrid> gridHandle = add<PartitioningGrid>(holder, "partitioning");
    PartitioningGrid* grid = get(gridHandle);
    grid->setCellSize(2.0f);
    grid->setSize(Vec4(8, 0, 8, 0));
    grid->setPosition(Vec4(0, 0, 0, 0));
    grid->updateSize();
    Handle<BoundingVolume> a = volume(entityAt("A", Vec4(0, 0, 0, 1)), BV_BOX);
    Handle<BoundingVolume> wall = volume(entityAt("Wall", Vec4(0, 0, 0, 1)), BV_WALL);
    // Cell (2, 3) spans x 0..2 and z 2..4.
    const Vec4 lo(0.5f, 0, 2.5f, 1), hi(1.5f, 0, 3.5f, 1);
    for (int i = 0; i < 4; ++i)
        grid->fillRectangle(lo, hi, a, false);
    grid->fillRectangle(lo, hi, wall, true);
    grid->setCellLastRequest(2, 3, 7);

    grid->applyDebugDraw(dcc);
    EXPECT_TRUE(recorder->lines.empty() && recorder->texts.empty()) << "switched off";

    config->setDebugDrawPartitioningGrid(true);
    grid->applyDebugDraw(dcc);
    EXPECT_EQ(recorder->lines.size(), 2u * 4u + 2u * 16u) << "every grid line once";
    ASSERT_EQ(recorder->texts.size(), 16u) << "a label per cell";
    const DebugRecorder::Text& label = recorder->texts[3 * 4 + 2];
    EXPECT_EQ(label.text, "2 3\n[7]\n<1> <4>");
    EXPECT_EQ(label.center, Vec4(1, 0, 3, 1)) << "over the cell's centre, on the ground";
    EXPECT_EQ(label.lineHeight, 0.3f);
    EXPECT_EQ(recorder->texts[0].text, "0 0\n[0]\n<0> <0>");
}

}  // namespace
