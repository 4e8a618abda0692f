// What a decal does to the G-buffer's albedo, read back by pixels: inside
// its box the floor takes the projected texture, outside it keeps its own;
// and the bounding volume follows the box.

#include "support/DeferredSceneSupport.h"

#include "core/profiler/ProfilerSystem.h"
#include "physics/shapes/BoundingVolume.h"
#include "render/components/DecalComponent.h"

#include <gtest/gtest.h>

using rendertest::aboutX;

class DecalDrawingTest : public rendertest::DeferredSceneTest {
protected:
    // A box 2 x 2 across (x and z of the world) and 1 high, centred on the
    // floor at `centre`, projecting down (+z of the decal towards -y), a red
    // texture.
    DecalComponent& makeDecal(const Vec4& centre) {
        Handle<Entity> e = decalEntity = entity("Decal", centre, aboutX(1.5707964f));
        leveltest::get(e)->getComponentAs<TransformComponent>("transform"_s).lookup()->setScale(Vec4(2, 2, 1, 0));
        leveltest::get(e)
            ->addComponent<ViewerComponent>("viewer"_s)
            .lookup()
            ->setProjectionType(ViewerComponent::PARALLEL);
        bv = leveltest::get(e)->addComponent<BoundingVolume>("boundingVolume"_s);
        texture("red.dds", ddstest::bgraFile(4, 4, {ddstest::solid(4, 4, 0, 0, 255, 255)}));
        DecalComponent& decal = *leveltest::get(e)->addComponent<DecalComponent>("graphics2"_s).lookup();
        decal.setTextureName("red.dds"_s);
        decal.onLoadComplete();
        return decal;
    }

    // The G-buffer of the floor, then the decal over its albedo.
    void drawDecal(const GraphicsSystem2::BatchRenderParams& bp) {
        ASSERT_TRUE(graphics->useRenderTargets("GBuffer1"_s).succeeded());
        ASSERT_TRUE(graphics->useDepthTarget("GBuffer"_s).succeeded());
        cameraConstants("test.fx"_s);
        ShaderBank& bank = graphics->getShaderBank();
        bank.setTexture(bank.getShader("test.fx"_s), "GBuffer3_texture"_s,
                        graphics->getRenderTargetTexture("GBuffer3"_s).value);
        draw(bp);
    }

    static bool near(const std::vector<float>& a, std::vector<float> b) {
        return std::abs(a[0] - b[0]) < 0.02f && std::abs(a[1] - b[1]) < 0.02f && std::abs(a[2] - b[2]) < 0.02f;
    }

    Handle<Entity> decalEntity;
    Handle<BoundingVolume> bv;
};

TEST_F(DecalDrawingTest, ADecalChangesTheAlbedoInsideItsBoxOnly) {
    DecalComponent& decal = makeDecal(Vec4(0.5f, 0, 0, 1));
    ASSERT_TRUE(decal.getTexture().lookup());
    EXPECT_FLOAT_EQ(decal.getAlpha(), 1.0f);

    fillGBuffer();
    const auto bp = decal.makeBatchParams();
    const Vec4 hit = bv.lookup()->getHitBox();
    EXPECT_EQ(std::vector<float>({hit.x, hit.y, hit.z, hit.w}), std::vector<float>({2, 2, 1, 0}));
    drawDecal(bp);

    for (const Vec4& inside : {Vec4(0.5f, 0, 0, 1), Vec4(1.2f, 0, 0.7f, 1), Vec4(-0.2f, 0, -0.6f, 1)})
        EXPECT_TRUE(near(albedoAt(inside), {1, 0, 0})) << inside.x << ", " << inside.z;
    for (const Vec4& outside : {Vec4(-1, 0, 0, 1), Vec4(2, 0, 0, 1), Vec4(0.5f, 0, 1.5f, 1), Vec4(0.5f, 0, -1.4f, 1)})
        EXPECT_TRUE(near(albedoAt(outside), {1, 1, 1})) << outside.x << ", " << outside.z;
    // The decal keeps the floor's emissive weight (0).
    EXPECT_NEAR(albedoAt(Vec4(0.5f, 0, 0, 1))[3], 0.0f, 1e-3f);
}

TEST_F(DecalDrawingTest, ADecalBoxThatReachesPastTheFarPlaneStillPaintsItsFloor) {
    // The camera sees the floor about the origin at depths 11.2 to 11.9; the
    // box's lower half, whose inner faces the decal draws, reaches past a far
    // plane at 12. Every floor point inside the box is painted all the same.
    for (const float far : {12.0f, 50.0f}) {
        SCOPED_TRACE(far);
        leveltest::get(camera)->getComponentAs<ViewerComponent>("viewer"_s).lookup()->setFarClipDistance(far);
        DecalComponent& decal = makeDecal(Vec4(0, 0, 0, 1));
        fillGBuffer();
        drawDecal(decal.makeBatchParams());
        for (const Vec4& inside : {Vec4(0, 0, -0.8f, 1), Vec4(0.7f, 0, -0.7f, 1), Vec4(0.5f, 0, -0.4f, 1),
                                   Vec4(0, 0, 0, 1), Vec4(-0.6f, 0, 0.3f, 1)})
            EXPECT_TRUE(near(albedoAt(inside), {1, 0, 0})) << inside.x << ", " << inside.z;
        EXPECT_TRUE(near(albedoAt(Vec4(-1.4f, 0, 0, 1)), {1, 1, 1}));
        leveltest::get(decalEntity)->murder();
        cremateDeadObjects();
    }
}

TEST_F(DecalDrawingTest, ItsBatchIsBuiltUnderTheDecalMarker) {
    Handle<Entity> e = entity("Decal", Vec4(0, 0, 0, 1), Quaternion());
    leveltest::get(e)->addComponent<ViewerComponent>("viewer"_s);
    leveltest::get(e)->addComponent<BoundingVolume>("boundingVolume"_s);
    DecalComponent& decal = *leveltest::get(e)->addComponent<DecalComponent>("graphics2"_s).lookup();
    decal.onLoadComplete();
    ProfilerSystem* profiler = ProfilerSystem::getProfiler();
    ASSERT_NE(profiler, nullptr);
    const EventID before = profiler->getLastID();
    decal.makeBatchParams();

    // One scope of the renderer's markers, named "Decal", opened and closed.
    int scopes = 0;
    for (EventID id = before + 1; id <= profiler->getLastID(); ++id) {
        const ProfilerSystem::EventRecord* r = profiler->getRecord(id);
        ASSERT_NE(r, nullptr);
        if (r->type != ProfilerSystem::ET_BEGIN || r->verboseDesc.view() != "Decal")
            continue;
        ++scopes;
        EXPECT_EQ(r->profileKey.view(), "D3DPSE");
        EXPECT_GT(r->associatedID, id) << "closed by its end record";
    }
    EXPECT_EQ(scopes, 1);
}
