/*
 * Tests that a viewer draws its view volume as debug lines only while the global config asks for
 * viewer frustums. A collector counts the 3-D lines it receives by colour. The test calls
 * applyDebugDraw with the flag off, then on, then on again after switching to a parallel
 * projection, and compares the counts each time.
 */
#include "support/LevelTestSupport.h"

#include "core/debug/IDebugDrawCollector.h"
#include "core/level/TransformComponent.h"
#include "core/system/GlobalConfigSystem.h"
#include "render/scene/ViewerComponent.h"

#include <gtest/gtest.h>

#include <map>

using namespace leveltest;

namespace {

// Counts the 3-D lines it receives by colour.
class LineCounter : public Object, public IDebugDrawCollector {
public:
    void addLine3D(LineShape, Vec4, Vec4, Vec4 color, Handle<TransformComponent>, uint32_t) override {
        // The key keeps only red, green and blue, so lines that differ just in alpha are counted
        // together.
        ++byColor[{color.x, color.y, color.z}];
    }
    void addVector2D(LineShape, Vec4, Vec4, Vec4, Handle<TransformComponent>, uint32_t) override {}
    void addVector3D(LineShape, Vec4, Vec4, Vec4, Handle<TransformComponent>, uint32_t) override {}
    std::map<std::tuple<float, float, float>, int> byColor;
};

}  // namespace

class ViewerDebugDrawTest : public LevelTest {};

TEST_F(ViewerDebugDrawTest, TheViewVolumeIsDrawnOnlyWhenAskedTo) {
    Handle<Object> counterHandle = createRegisteredObject<LineCounter>(DefaultAllocator(), defaultAllocationCategory);
    extraRoots.push_back(counterHandle);
    LineCounter* counter = static_cast<LineCounter*>(counterHandle.lookup().get());
    const Handle<DebugCollectorComponent> dcc = unchecked_handle_cast<DebugCollectorComponent>(counterHandle);
    Handle<Entity> camera = make("Camera");
    get(add<TransformComponent>(camera, "transform"))->setPosition(Vec4(0, 2, 0, 1));
    ViewerComponent* v = get(add<ViewerComponent>(camera, "viewer"));

    v->applyDebugDraw(dcc);
    // With the flag not yet set, not a single line reaches the collector.
    EXPECT_TRUE(counter->byColor.empty());
    GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>();
    ASSERT_NE(config, nullptr);
    config->setDebugDrawViewerFrustums(true);

    v->applyDebugDraw(dcc);
    const auto red = std::make_tuple(1.0f, 0.0f, 0.0f), yellow = std::make_tuple(1.0f, 1.0f, 0.0f),
               green = std::make_tuple(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(counter->byColor[red], 18);
    EXPECT_EQ(counter->byColor[yellow], 5);
    // A level camera: the eye and the two far points, fanned into three triangles.
    EXPECT_EQ(counter->byColor[green], 9);

    // Without this clearing, the parallel counts would be added to the perspective ones.
    counter->byColor.clear();
    v->setProjectionType(ViewerComponent::PARALLEL);
    v->applyDebugDraw(dcc);
    EXPECT_EQ(counter->byColor[red], 36);
    // operator[] inserts the key it looks up, and after the clearing only red has been looked up,
    // so a size of 1 shows that no other colour was drawn.
    EXPECT_EQ(counter->byColor.size(), 1u);
    config->setDebugDrawViewerFrustums(false);
}
