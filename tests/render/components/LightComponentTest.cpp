// The light's kinds (technique and volume mesh), the sizing of its
// partitioning dummy and its own transform scale, its debug cones, and a load
// step without a script layer.

#include "support/LevelTestSupport.h"

#include "core/debug/IDebugDrawCollector.h"
#include "core/level/TransformComponent.h"
#include "core/level/TransformOffsetComponent.h"
#include "core/system/GlobalConfigSystem.h"
#include "physics/shapes/BoundingVolume.h"
#include "render/components/LightComponent.h"

#include <gtest/gtest.h>

#include <vector>

using namespace leveltest;

namespace {

// All four components are compared, so w is checked too: 0 for the scales, hit boxes and offsets
// below, and 1 for line end points.
void expectVec(const Vec4& a, const Vec4& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
    EXPECT_NEAR(a.w, b.w, tol);
}

// Each test gets a "Lamp" entity with its transform and a LightComponent under "graphics2". volume
// and follower stay null until buildDummy runs.
class LightComponentTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        lamp = make("Lamp");
        transform = add<TransformComponent>(lamp, "transform");
        light = add<LightComponent>(lamp, "graphics2");
        ASSERT_TRUE(light.lookup());
    }

    // What the dummy pattern builds, by hand: the dummy entity with the
    // game's volume and follower under the keys the light looks for.
    void buildDummy(bool withVolume = true) {
        // The dummy is a child of the lamp named ".partitioningDummy". With withVolume false it
        // has only the follower, so the light finds the dummy but no bounding volume.
        Handle<Entity> dummy = make(".partitioningDummy", up(lamp));
        if (withVolume) {
            volume = construct<BoundingVolume>(defaultAllocationCategory);
            get(volume)->setName(str("boundingVolume"));
            get(volume)->setParent(up(dummy));
            get(dummy)->addComponent(str("boundingVolume"), unchecked_handle_cast<AbstractComponent>(volume));
        }
        follower = construct<TransformOffsetComponent>(defaultAllocationCategory);
        get(follower)->setName(str("parentFollower"));
        get(follower)->setParent(up(dummy));
        get(dummy)->addComponent(str("parentFollower"), unchecked_handle_cast<AbstractComponent>(follower));
    }

    LightComponent& l() { return *get(light); }
    Vec4 scale() { return get(transform)->getScale(); }

    Handle<Entity> lamp;
    Handle<TransformComponent> transform;
    Handle<LightComponent> light;
    Handle<BoundingVolume> volume;
    Handle<TransformOffsetComponent> follower;
};

TEST_F(LightComponentTest, KindsPickTechniqueAndMesh) {
    EXPECT_TRUE(l().getIsSpot());
    EXPECT_FALSE(l().getCastShadows());
    EXPECT_EQ(std::string(l().getTechniqueName().view()), "SpotLight");
    EXPECT_EQ(std::string(l().getMeshName().view()), "lightCone");
    l().setCastShadows(true);
    EXPECT_EQ(std::string(l().getTechniqueName().view()), "SpotShadowsLight");
    l().setIsSpot(false);
    EXPECT_EQ(std::string(l().getTechniqueName().view()), "SphereLight");  // shadows or not
    EXPECT_EQ(std::string(l().getMeshName().view()), "unitsphere");
}

// The defaults are a reach of 17 and an outer angle of 30 degrees, so the cone's base radius is 17
// × tan(30°) = 9.814955. The hit box doubles it to the full width, 19.62991, and keeps the depth
// at 17. The follower moves the dummy half the reach, 8.5, along +z to centre the box on the cone.
TEST_F(LightComponentTest, TheDummyAndTheScaleFollowReachAndCone) {
    buildDummy();
    l().updatePartitioningDummy();
    expectVec(scale(), Vec4(9.814955f, 9.814955f, 17, 0));
    expectVec(get(volume)->getHitBox(), Vec4(19.62991f, 19.62991f, 17, 0));
    expectVec(get(follower)->getPositionOffset(), Vec4(0, 0, 8.5f, 0));

    // Switching to a sphere resizes at once: the scale becomes 1.1 × 17 = 18.7, the box becomes 2
    // × 17 = 34 on every side, and the offset becomes 0.
    l().setIsSpot(false);
    expectVec(scale(), Vec4(18.7f, 18.7f, 18.7f, 0));
    expectVec(get(volume)->getHitBox(), Vec4(34, 34, 34, 0));
    expectVec(get(follower)->getPositionOffset(), Vec4(0, 0, 0, 0));

    l().setIsSpot(true);
    l().setLightFalloffEnd(5);
    // With the reach at 5 the radius is 5 × tan(30°) = 2.886751.
    expectVec(scale(), Vec4(2.886751f, 2.886751f, 5, 0));

    // Angles, falloff and the falloff start resize nothing.
    get(transform)->setScale(Vec4(1, 1, 1, 0));
    l().setSpotInnerAngle(0.3f);
    l().setSpotFalloff(2);
    l().setLightFalloffBegin(1);
    expectVec(scale(), Vec4(1, 1, 1, 0));
    l().setSpotOuterAngle(0.7853982f);  // 45 degrees: the base radius is the reach
    expectVec(scale(), Vec4(5, 5, 5, 0));
}

TEST_F(LightComponentTest, ADummyWithoutItsVolumeLeavesTheScaleAlone) {
    buildDummy(/*withVolume=*/false);
    get(transform)->setScale(Vec4(1, 1, 1, 0));
    // With no volume found, the reach is still stored, but the scale keeps its 1.
    l().setLightFalloffEnd(5);
    EXPECT_FLOAT_EQ(l().getLightFalloffEnd(), 5.0f);
    expectVec(scale(), Vec4(1, 1, 1, 0));
}

// Loading continues with no script layer: the log names the missing dummy pattern, and the
// requested texture is still recorded.
TEST_F(LightComponentTest, LoadingWithoutAScriptLayerReportsAndGoesOn) {
    LogCapture log;
    l().setTextureName(str("slide.dds"));
    l().onLoadComplete();
    EXPECT_TRUE(log.contains("LightPartitioningDummy"));
    EXPECT_EQ(std::string(l().getRequestedTextureName().view()), "slide.dds");
}

// Records the world lines a light draws.
class ConeRecorder : public Object, public IDebugDrawCollector {
public:
    // Only addLine3D records anything, so lines drawn through the other two calls are not counted.
    void addVector2D(LineShape, Vec4, Vec4, Vec4, Handle<TransformComponent>, uint32_t) override {}
    void addVector3D(LineShape, Vec4, Vec4, Vec4, Handle<TransformComponent>, uint32_t) override {}
    void addLine3D(LineShape, Vec4 start, Vec4 end, Vec4 color, Handle<TransformComponent> relativeTo,
                   uint32_t flags) override {
        lines.push_back({start, end, color, relativeTo.getId(), flags});
    }
    struct Line {
        Vec4 start, end, color;
        uint32_t relativeTo, flags;
    };
    std::vector<Line> lines;
};

TEST_F(LightComponentTest, DebugConesAreThirtyTwoLinesInTheLightsFrame) {
    Handle<Object> h = createRegisteredObject<ConeRecorder>(DefaultAllocator(), defaultAllocationCategory);
    extraRoots.push_back(h);
    ConeRecorder* rec = static_cast<ConeRecorder*>(h.lookup().get());
    const Handle<DebugCollectorComponent> dcc = unchecked_handle_cast<DebugCollectorComponent>(h);

    // The config's light-volume flag is off by default here, so no lines are drawn.
    l().applyDebugDraw(dcc);
    EXPECT_TRUE(rec->lines.empty());  // switched off

    GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>();
    config->setDebugDrawLightVolumes(true);
    l().setIsSpot(false);  // sphere lights draw the cones too
    l().applyDebugDraw(dcc);
    // The flag is reset before the ASSERT, which could end the test early, so it does not carry
    // over to later tests.
    config->setDebugDrawLightVolumes(false);
    ASSERT_EQ(rec->lines.size(), 32u);
    // This is the outer cone's base radius at the default reach of 17 and 30 degrees, about 9.815.
    const float ro = 17.0f * std::tan(0.5235988f);
    for (const ConeRecorder::Line& line : rec->lines) {
        EXPECT_EQ(line.relativeTo, transform.getId());
        // All lines are placed relative to the lamp's transform with OMIT_SCALE, so the 9.8 scale
        // does not stretch lines that already reach 17 along z.
        EXPECT_EQ(line.flags, static_cast<uint32_t>(TransformComponent::OMIT_SCALE));
        EXPECT_FLOAT_EQ(line.end.z, 17.0f);
    }
    // The second spoke of the outer cone, 40 degrees round.
    const ConeRecorder::Line& spoke = rec->lines[5];
    // A spoke runs from the light's origin to the base circle. At 40 degrees (0.6981317 rad), x
    // takes the sine and y the cosine.
    expectVec(spoke.start, Vec4(0, 0, 0, 1));
    expectVec(spoke.end, Vec4(std::sin(0.6981317f) * ro, std::cos(0.6981317f) * ro, 17, 1));
    expectVec(spoke.color, Vec4(0.2f, 0.2f, 1, 1));
}

}  // namespace
