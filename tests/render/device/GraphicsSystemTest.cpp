/*
 * Drives GraphicsSystem2 and its ShaderBank on the test device from RenderTest: frames, named
 * render and depth targets, device loss and reset, texture and mesh loading through AssetSystem,
 * the instance ring buffer, vertex layouts, effect parameters and techniques, and the refusal of
 * broken files. Each test writes its asset files under the test root before loading them by name.
 * Draws use quads and an identity camera, so clip coordinates map straight onto the 160 x 120
 * targets, which are read back with pixel and pixelF. The death tests run in a new process and
 * check that bad effects, shaders and layouts end the program with a report that names them.
 */
#include "support/DdsTestSupport.h"
#include "support/LogCapture.h"
#include "support/RenderTestSupport.h"

#include "core/io/AssetSystem.h"
#include "platform/gl/GfxEffect.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/Variant.h"
#include "render/device/TextureAsset.h"
#include "render/device/TextureAssetLoader.h"
#include "render/model/DynamicMeshAsset.h"
#include "render/model/DynamicMeshAssetLoader.h"
#include "render/model/MeshAssetLoader.h"
#include "render/model/ModelFile.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>

using rendertest::RenderTest;

namespace {

// Every field the arguments do not set stays zero, so the vertex has z = 0 and a normal facing -z.
DefaultMeshVertex v(float x, float y, float u, float w) {
    DefaultMeshVertex out{};
    out.position[0] = x;
    out.position[1] = y;
    out.normal[2] = -1;
    out.texCoord0[0] = u;
    out.texCoord0[1] = w;
    return out;
}

// A quad from (x0, y0) at its top-left to (x1, y1), clockwise on screen.
Mesh::VertexBufferType quad(float x0, float y0, float x1, float y1) {
    // The texture coordinates go from (0, 0) at (x0, y0) to (1, 1) at (x1, y1). With y0 above y1,
    // the texture's first row is drawn at the top.
    return {v(x0, y0, 0, 0), v(x1, y0, 1, 0), v(x1, y1, 1, 1), v(x0, y1, 0, 1)};
}
// Two triangles, 0-1-2 and 0-2-3, share the diagonal from vertex 0 to vertex 2 and together cover
// the four corners.
const Mesh::IndexBufferType quadIndices = {0, 1, 2, 0, 2, 3};

}  // namespace

// Fixture helpers for loading assets by name and for drawing through ff.fx. A world draw runs in
// this order: beginWorldDraw, writeInstances, worldBatch, then BeginShader, renderBatch and
// EndShader.
class GraphicsSystemTest : public RenderTest {
protected:
    // The mesh comes from DynamicMeshAssetLoader under AssetSystem::dynamicAssetName(). It holds
    // no data until setMeshData is called on it.
    Handle<MeshAsset> dynamicMesh() {
        return checked_handle_cast<MeshAsset>(getSystemDeref<AssetSystem>()->startLoad(
            ReflectorPtr(DynamicMeshAssetLoader::staticType), AssetSystem::dynamicAssetName(), ReflectorPtr(), 0));
    }
    // The file is written before startLoad because the texture loader reads it by name from
    // assets/textures under the test root.
    Handle<TextureAsset> texture(const char* name, const std::vector<uint8_t>& bytes) {
        rendertest::writeFile(root / "assets" / "textures" / name, bytes);
        return checked_handle_cast<TextureAsset>(getSystemDeref<AssetSystem>()->startLoad(
            ReflectorPtr(TextureAssetLoader::staticType), String::copyFrom(name), ReflectorPtr(), 0));
    }
    // The four camera matrices get the same identity value, so vertex positions pass through as
    // clip coordinates and x, y in -1..1 span the whole target.
    void identityCamera(const String& fx) {
        ShaderBank& bank = graphics->getShaderBank();
        const Matrix4 identity;
        for (const char* name : {"worldToView", "viewToWorld", "worldToViewInverseTranspose", "viewToProjection"})
            EXPECT_TRUE(bank.setVariable(fx, String::copyFrom(name), identity).succeeded()) << name;
    }
    // Begins a frame that draws into GBuffer1 through the world's effect,
    // seen by an identity camera, with `tex` as the diffuse map.
    void beginWorldDraw(Handle<TextureAsset> tex) {
        // A failed ASSERT only leaves this void helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(graphics->beginFrame().succeeded());
        ASSERT_TRUE(graphics->useRenderTargets("GBuffer1"_s).succeeded());
        // An empty depth name unbinds the depth target, as BindingNamedTargets checks, so nothing
        // drawn here is depth-tested.
        ASSERT_TRUE(graphics->useDepthTarget(String()).succeeded());
        ShaderBank& bank = graphics->getShaderBank();
        identityCamera("ff.fx"_s);
        // The texture pointer is used without checking its code. Callers assert the texture's load
        // status before calling.
        bank.setTexture(bank.getShader("ff.fx"_s), "diffuseMap_texture"_s, graphics->getTexturePtr(tex).value);
    }
    // One unturned, unscaled instance at each (x, y) origin.
    void writeInstances(std::initializer_list<std::array<float, 2>> origins) {
        // The lock reserves one MVT_DEFAULT_INSTANCE record per origin, and value points at the
        // first of them.
        ErrorReturn<void*> locked = graphics->lockInstanceBuffer(MVT_DEFAULT_INSTANCE, uint32_t(origins.size()));
        ASSERT_TRUE(locked.code.succeeded());
        auto* records = static_cast<DefaultInstanceVertex*>(locked.value);
        for (const std::array<float, 2>& origin : origins) {
            DefaultInstanceVertex r{};
            // The translation goes in the fourth column of the first two rows. An origin of (0, 0)
            // leaves the quad in place, and (-1, 1) moves it half the screen left and up.
            r.modelMatrix[0][0] = r.modelMatrix[1][1] = r.modelMatrix[2][2] = 1;
            r.modelMatrix[0][3] = origin[0];
            r.modelMatrix[1][3] = origin[1];
            r.normalMatrix[0][0] = r.normalMatrix[1][1] = r.normalMatrix[2][2] = 1;
            // Records are copied in order through records++. unlockInstanceBuffer must follow
            // before the batch is drawn.
            std::memcpy(records++, &r, sizeof r);
        }
        graphics->unlockInstanceBuffer();
    }
    // An instanced batch of `mesh` through the world effect's technique,
    // which it selects.
    GraphicsSystem2::BatchRenderParams worldBatch(Handle<MeshAsset> mesh) {
        // The key "Default" must match the name later passed to renderBatch, which otherwise fails
        // with UNKNOWN_KEY (see MeshBuffersGrowOnly...).
        GraphicsSystem2::BatchRenderParams params;
        params.instanceType = MVT_DEFAULT_INSTANCE;
        params.mesh = mesh;
        params.shaders["Default"_s] = GraphicsSystem2::ShaderID("ff.fx"_s, "Crappy"_s);
        // The technique check is only an EXPECT, so the params are returned even when the
        // selection fails.
        EXPECT_TRUE(graphics->getShaderBank().setShaderTechnique("ff.fx"_s, "Crappy"_s).succeeded());
        return params;
    }
};

TEST_F(GraphicsSystemTest, AFrameIsBegunClearedAndPresented) {
    const float red[4] = {1, 0, 0, 1};
    // The screen is first cleared to red outside any frame, so the readback after beginFrame shows
    // that the frame clears it.
    graphics->useRenderTargets("screen"_s);
    device->clear(gfx::ClearColor, red, 1.0f, 0);
    ASSERT_EQ(pixel("screen", 5, 5), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_TRUE(graphics->beginFrame().succeeded());
    // beginFrame clears every channel to zero, alpha included, in both corners.
    EXPECT_EQ(pixel("screen", 5, 5), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(pixel("screen", Width - 1, Height - 1), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_TRUE(graphics->endFrame().succeeded());
    EXPECT_TRUE(graphics->present().succeeded());
    // After a normal frame the device stays ready, unlike in the lost-device test.
    EXPECT_TRUE(graphics->deviceIsReady());
}

TEST_F(GraphicsSystemTest, EveryTargetIsMadeAtTheWindowSizeAndClearsAndReadsBack) {
    for (const char* name : {"GBuffer1", "GBuffer2", "GBuffer3", "GBuffer4", "LBuffer", "ShadowMap", "screen"}) {
        // target looks up the device surface of a registered name. A null surface would mean the
        // name was never made.
        ASSERT_NE(target(name), nullptr) << name;
        EXPECT_EQ(device->describe(target(name)).width, Width) << name;
        EXPECT_EQ(device->describe(target(name)).height, Height) << name;
    }
    // There are three depth targets. "GBuffer" is one of them, and it is rebuilt on reset.
    EXPECT_EQ(graphics->getDepthTargets().size(), 3u);

    ASSERT_TRUE(graphics->useRenderTargets("GBuffer1"_s, "GBuffer2"_s, "LBuffer"_s).succeeded());
    ASSERT_TRUE(graphics->useDepthTarget("GBuffer"_s).succeeded());
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    device->clear(gfx::ClearColor | gfx::ClearDepth, color, 1.0f, 0);
    for (const char* name : {"GBuffer1", "GBuffer2", "LBuffer"})
        EXPECT_EQ(pixelF(name, 17, 33), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f})) << name;
    // GBuffer3 was not bound, so the clear left it at zero. Clears touch only the bound targets.
    EXPECT_EQ(pixelF("GBuffer3", 17, 33), (std::vector<float>{0, 0, 0, 0}));

    // Size divisors: a shift, or a square of that many pixels.
    ASSERT_TRUE(graphics->registerRenderTarget("half"_s, 1, gfx::Format::RGBA16F).succeeded());
    ASSERT_TRUE(graphics->registerRenderTarget("square"_s, -32, gfx::Format::RGBA16F).succeeded());
    // A positive divisor shifts the window size right: 1 gives 160 >> 1 = 80 by 120 >> 1 = 60. A
    // negative one gives a square of that many pixels, here 32 x 32.
    EXPECT_EQ(device->describe(target("half")).width, Width / 2);
    EXPECT_EQ(device->describe(target("half")).height, Height / 2);
    EXPECT_EQ(device->describe(target("square")).width, 32);
    EXPECT_EQ(device->describe(target("square")).height, 32);
}

TEST_F(GraphicsSystemTest, BindingNamedTargets) {
    // A name that is not registered fails at its slot; earlier slots are bound, later ones stay.
    ASSERT_TRUE(graphics->useRenderTargets("LBuffer"_s, "GBuffer4"_s, "GBuffer2"_s, "GBuffer3"_s).succeeded());
    EXPECT_EQ(graphics->useRenderTargets("GBuffer1"_s, "nope"_s, "GBuffer3"_s).getCode(), ErrorCode::UNKNOWN_KEY);
    // The failing call bound GBuffer1 at slot 0 and then stopped at "nope". Slots 1 to 3 keep
    // GBuffer4, GBuffer2 and GBuffer3 from the call before; GBuffer3 was never moved to slot 2.
    EXPECT_EQ(device->colorTarget(0), target("GBuffer1"));
    EXPECT_EQ(device->colorTarget(1), target("GBuffer4"));
    EXPECT_EQ(device->colorTarget(2), target("GBuffer2"));
    EXPECT_EQ(device->colorTarget(3), target("GBuffer3"));

    // "screen" binds the back buffer alone; an empty name at slot 0 is the back buffer, elsewhere nothing.
    ASSERT_TRUE(graphics->useRenderTargets("screen"_s).succeeded());
    // Binding "screen" also clears slot 1, which held GBuffer4 before.
    EXPECT_EQ(device->colorTarget(0), device->backBuffer());
    EXPECT_EQ(device->colorTarget(1), nullptr);
    ASSERT_TRUE(graphics->useRenderTargets("GBuffer1"_s, "GBuffer2"_s, "GBuffer3"_s).succeeded());
    // This call rebinds one slot only, and an empty name there unbinds it.
    EXPECT_TRUE(graphics->useRenderTargetAndMipLevel(2, String()).succeeded());
    EXPECT_EQ(device->colorTarget(2), nullptr);
    EXPECT_TRUE(graphics->useRenderTargetAndMipLevel(0, String()).succeeded());
    EXPECT_EQ(device->colorTarget(0), device->backBuffer());

    EXPECT_TRUE(graphics->useDepthTarget(String()).succeeded());
    EXPECT_EQ(device->depthTarget(), nullptr);
    EXPECT_EQ(graphics->useDepthTarget("nope"_s).getCode(), ErrorCode::UNKNOWN_KEY);

    // An empty name has no texture, yet asking for its surface succeeds and gives null rather than
    // an error.
    EXPECT_EQ(graphics->getRenderTargetTexture(String()).code.getCode(), ErrorCode::UNKNOWN_KEY);
    EXPECT_EQ(graphics->getSingleRenderTargetSurface(String(), 0).code.getCode(), ErrorCode::SUCCESS);
    EXPECT_EQ(graphics->getSingleRenderTargetSurface(String(), 0).value, nullptr);
    EXPECT_EQ(graphics->getSingleDepthTargetSurface(String()).code.getCode(), ErrorCode::SUCCESS);
    // "screen" has no texture and so no other mip level.
    EXPECT_EQ(graphics->useRenderTargetAndMipLevel(0, "screen"_s, 1).getCode(), ErrorCode::OUT_OF_BOUNDS);
}

TEST_F(GraphicsSystemTest, ALostDeviceSkipsFramesAndAResetRebuildsTheTargetsAtTheNewSize) {
    // While the device is lost, beginFrame and endFrame still succeed and draw nothing.
    device->simulateLoss(1);
    EXPECT_TRUE(graphics->beginFrame().succeeded());
    EXPECT_TRUE(graphics->endFrame().succeeded());
    EXPECT_TRUE(graphics->present().succeeded());  // reports the loss, as success
    EXPECT_FALSE(graphics->deviceIsReady());
    // The loss releases every render target, so their names become unknown until the reset.
    EXPECT_TRUE(graphics->getRenderTargets().empty());
    EXPECT_EQ(graphics->useRenderTargets("GBuffer1"_s).getCode(), ErrorCode::UNKNOWN_KEY);
    // This must not release anything twice, since the targets are already gone.
    graphics->lostDevice();  // a second loss releases nothing more

    // The window changes size while the device cannot be reset yet.
    resizeWindow(200, 100);
    // A resize alone does not make the device ready; the reset is only tried from beginFrame.
    EXPECT_FALSE(graphics->deviceIsReady());
    EXPECT_TRUE(graphics->beginFrame().succeeded());  // still lost: skipped
    EXPECT_FALSE(graphics->deviceIsReady());
    // A failed reset leaves it lost, and a later frame tries again.
    device->failNextReset();
    EXPECT_TRUE(graphics->beginFrame().succeeded());
    EXPECT_FALSE(graphics->deviceIsReady());
    EXPECT_TRUE(graphics->beginFrame().succeeded());
    ASSERT_TRUE(graphics->deviceIsReady());
    // The targets come back at the new 200 x 100 size, not at the size they had before the loss.
    for (const char* name : {"GBuffer1", "LBuffer", "ShadowMap", "screen"}) {
        ASSERT_NE(target(name), nullptr) << name;
        EXPECT_EQ(device->describe(target(name)).width, 200) << name;
        EXPECT_EQ(device->describe(target(name)).height, 100) << name;
    }
    // The depth target is rebuilt at the new size as well.
    EXPECT_EQ(device->describe(graphics->getDepthTargets().at("GBuffer"_s).surf).width, 200);
    EXPECT_TRUE(graphics->present().succeeded());

    // A reset of a device that is not lost goes through the loss first.
    graphics->resetDevice();
    // Both ready before and ready after: the forced loss and the reset all happen inside
    // resetDevice.
    EXPECT_TRUE(graphics->deviceIsReady());
    EXPECT_NE(target("GBuffer1"), nullptr);
}

TEST_F(GraphicsSystemTest, TextureTexelsAreDrawnAsStored) {
    // 2x2: red, green / blue, white (B, G, R, A bytes), top row first.
    std::vector<uint8_t> texels = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    Handle<TextureAsset> tex = texture("quadrants.dds", ddstest::bgraFile(2, 2, {texels}));
    ASSERT_TRUE(tex.lookup()->getStatus().succeeded());
    Handle<MeshAsset> mesh = dynamicMesh();
    // The quad spans the whole clip square with y = 1 at the top, so each texel fills one quarter
    // of the 160 x 120 screen.
    mesh.lookup()->setMeshData(quad(-1, 1, 1, -1), quadIndices);

    ShaderBank& bank = graphics->getShaderBank();
    ASSERT_TRUE(graphics->beginFrame().succeeded());
    ASSERT_TRUE(bank.setShaderTechnique("test.fx"_s, "ShowTexture"_s).succeeded());
    ASSERT_TRUE(bank.setTexture(bank.getShader("test.fx"_s), "diffuseMap_texture"_s, graphics->getTexturePtr(tex).value)
                    .succeeded());
    GraphicsSystem2::BatchRenderParams params;
    params.mesh = mesh;
    params.shaders["Default"_s] = GraphicsSystem2::ShaderID("test.fx"_s, "ShowTexture"_s);
    // BeginShader returns the technique's pass count, and ShowTexture has exactly one pass.
    ASSERT_EQ(bank.BeginShader("test.fx"_s), 1u);
    EXPECT_TRUE(graphics->renderBatch(params, "Default"_s, 0, MVT_NONE, 1).succeeded());
    bank.EndShader("test.fx"_s);

    // Each probe lies inside one quarter: x below or above 80, y below or above 60. The screen
    // reads back as R, G, B, A even though the texels were stored as B, G, R, A.
    EXPECT_EQ(pixel("screen", 20, 20), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(pixel("screen", 140, 20), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(pixel("screen", 20, 100), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(pixel("screen", 140, 100), (std::vector<uint8_t>{255, 255, 255, 255}));
}

TEST_F(GraphicsSystemTest, TwoInstancedQuadsLandWhereTheirInstancesPutThem) {
    // In B, G, R, A order these bytes give red 255, green 128 and blue 0.
    Handle<TextureAsset> tex = texture("orange.dds", ddstest::bgraFile(4, 4, {ddstest::solid(4, 4, 0, 128, 255, 255)}));
    ASSERT_TRUE(tex.lookup()->getStatus().succeeded());
    Handle<MeshAsset> mesh = dynamicMesh();
    // The quad is 0.5 wide and 0.5 tall in clip units, which is 40 x 30 pixels.
    mesh.lookup()->setMeshData(quad(0, 0, 0.5f, -0.5f), quadIndices);

    ASSERT_NO_FATAL_FAILURE(beginWorldDraw(tex));
    ShaderBank& bank = graphics->getShaderBank();

    // Instances at (-1, 1) (the top-left quarter's corner) and (0, 0) (the centre).
    ASSERT_NO_FATAL_FAILURE(writeInstances({{-1.0f, 1.0f}, {0.0f, 0.0f}}));
    const GraphicsSystem2::BatchRenderParams params = worldBatch(mesh);
    // Both instances must go through a single draw call, so the count rises by exactly one.
    const uint64_t drawsBefore = device->drawCallCount();
    ASSERT_EQ(bank.BeginShader("ff.fx"_s), 1u);
    EXPECT_TRUE(graphics->renderBatch(params, "Default"_s, 0, MVT_DEFAULT_INSTANCE, 2).succeeded());
    bank.EndShader("ff.fx"_s);
    EXPECT_EQ(device->drawCallCount(), drawsBefore + 1);

    // Quad 1 covers x 0..40, y 0..30; quad 2 x 80..120, y 60..90 (of 160 x 120).
    const std::vector<float> orange = {1.0f, 128.0f / 255.0f, 0.0f, 0.0f};
    // Only the first three channels are compared. The alpha written to GBuffer1 is not checked.
    auto near = [](const std::vector<float>& a, const std::vector<float>& b) {
        for (size_t i = 0; i < 3; ++i)
            if (std::abs(a[i] - b[i]) > 0.01f)
                return false;
        return true;
    };
    // With the instance at (-1, 1) the quad spans x -1..-0.5 and y 1..0.5, which is pixels 0..40
    // and rows 0..30. At (0, 0) it spans pixels 80..120 and rows 60..90.
    EXPECT_TRUE(near(pixelF("GBuffer1", 20, 15), orange));
    EXPECT_TRUE(near(pixelF("GBuffer1", 100, 75), orange));
    // The three probes lie outside both quads: right of the first, below it, and below and right
    // of the second. They must stay at the cleared zero.
    EXPECT_TRUE(near(pixelF("GBuffer1", 60, 15), {0, 0, 0, 0}));
    EXPECT_TRUE(near(pixelF("GBuffer1", 20, 75), {0, 0, 0, 0}));
    EXPECT_TRUE(near(pixelF("GBuffer1", 130, 100), {0, 0, 0, 0}));
}

TEST_F(GraphicsSystemTest, OnlyTexturesOfOneRepeatedTexelAreFlatAndTheRestKeepTheirFiltering) {
    // A flat texture is sampled without filtering; anything else must not be.
    std::vector<uint8_t> lastDiffers = ddstest::solid(4, 4, 10, 20, 200, 255);
    // In B, G, R, A order the second-to-last byte is the last texel's red, so this texel now has
    // 201 where the others have 200.
    lastDiffers[lastDiffers.size() - 2] = 201;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool flat;
    };
    // A texture is flat only when every texel of every level holds the same value. A differing
    // texel, a differing smaller level or a compressed format each keeps the texture filtered.
    const Case cases[] = {
        {"flat.dds", ddstest::bgraFile(4, 4, {ddstest::solid(4, 4, 10, 20, 200, 255)}), true},
        {"lastDiffers.dds", ddstest::bgraFile(4, 4, {lastDiffers}), false},
        {"smallerLevelDiffers.dds",
         ddstest::bgraFile(2, 2, {ddstest::solid(2, 2, 10, 20, 200, 255), ddstest::solid(1, 1, 10, 20, 0, 255)}),
         false},
        {"compressed.dds", ddstest::dxt1File(4, 4, std::vector<uint8_t>(8, 0)), false},
    };
    for (const Case& c : cases) {
        Handle<TextureAsset> tex = texture(c.name, c.file);
        ASSERT_TRUE(tex.lookup()->getStatus().succeeded()) << c.name;
        EXPECT_EQ(device->isFlat(graphics->getTexturePtr(tex).value), c.flat) << c.name;
    }

    // 2x2, red 200 but for a black bottom-right texel, stretched over the
    // screen through the world's linear filter: the middle blends all four.
    std::vector<uint8_t> texels = ddstest::solid(2, 2, 0, 0, 200, 255);
    // Byte 14 is the red of texel 3, whose bytes are 12..15. Texel 3 is the bottom-right one, so
    // it becomes black.
    texels[14] = 0;
    Handle<TextureAsset> tex = texture("blend.dds", ddstest::bgraFile(2, 2, {texels}));
    ASSERT_TRUE(tex.lookup()->getStatus().succeeded());
    Handle<MeshAsset> mesh = dynamicMesh();
    mesh.lookup()->setMeshData(quad(-1, 1, 1, -1), quadIndices);
    ASSERT_NO_FATAL_FAILURE(beginWorldDraw(tex));
    ShaderBank& bank = graphics->getShaderBank();
    ASSERT_NO_FATAL_FAILURE(writeInstances({{0.0f, 0.0f}}));
    const GraphicsSystem2::BatchRenderParams params = worldBatch(mesh);
    ASSERT_EQ(bank.BeginShader("ff.fx"_s), 1u);
    EXPECT_TRUE(graphics->renderBatch(params, "Default"_s, 0, MVT_DEFAULT_INSTANCE, 1).succeeded());
    bank.EndShader("ff.fx"_s);
    // About three quarters of 200 in the middle; one texel alone would be 200 or 0.
    const float red = pixelF("GBuffer1", Width / 2, Height / 2)[0];
    // Linear filtering at the centre averages the four texels: (3 x 200 + 0) / 4 = 150, and 150 /
    // 255 is about 0.59.
    EXPECT_GT(red, 0.5f);
    EXPECT_LT(red, 0.7f);
}

TEST_F(GraphicsSystemTest, InstanceBufferIsARingThatGrowsToTheLargestBatch) {
    // The lambda locks and unlocks n records, then returns the byte offset where that lock began.
    auto lock = [&](int n) {
        ErrorReturn<void*> r = graphics->lockInstanceBuffer(MVT_DEFAULT_INSTANCE, n);
        EXPECT_TRUE(r.code.succeeded());
        graphics->unlockInstanceBuffer();
        return graphics->getCurrentInstanceStart();
    };
    // Ten records need 840 bytes, which is 84 per record. The buffer grows to exactly that size.
    EXPECT_EQ(lock(10), 0u);
    EXPECT_EQ(graphics->getInstanceBufferSize(), 840u);
    // A buffer of ten records is full after the first lock, so the next ten wrap back to offset 0.
    EXPECT_EQ(lock(10), 0u);
    // Twenty records do not fit, so the buffer grows to 1680 bytes and the lock starts again at 0.
    EXPECT_EQ(lock(20), 0u);
    EXPECT_EQ(graphics->getInstanceBufferSize(), 1680u);
    EXPECT_EQ(lock(10), 0u);
    // Ten records after ten start at byte 840; the buffer is then full, so the next lock wraps to
    // 0.
    EXPECT_EQ(lock(10), 840u);
    EXPECT_EQ(lock(10), 0u);
    // MVT_NONE has no instance layout, so it cannot be locked.
    EXPECT_EQ(graphics->lockInstanceBuffer(MVT_NONE, 1).code.getCode(), ErrorCode::OUT_OF_BOUNDS);
}

TEST_F(GraphicsSystemTest, MeshBuffersGrowOnlyAndLayoutsFollowTheVertexTypes) {
    Handle<MeshAsset> mesh = dynamicMesh();
    mesh.lookup()->setMeshData({v(0, 0, 0, 0), v(1, 0, 0, 0), v(0, 1, 0, 0)});
    GraphicsSystem2::MeshData data = graphics->getMeshData(mesh).value;
    // Three vertices take 168 bytes, which is 56 per vertex. With no indices given, there is no
    // index buffer.
    EXPECT_EQ(data.maxVertexSize, 168u);
    EXPECT_EQ(data.indices, nullptr);
    mesh.lookup()->setMeshData(quad(0, 0, 1, 1), quadIndices);
    mesh.lookup()->setMeshData({v(0, 0, 0, 0)});
    data = graphics->getMeshData(mesh).value;
    // The four-vertex quad grew the buffers to 224 and 6 x 4 = 24 bytes. The one-vertex data keeps
    // those capacities, while the header counts only what it now holds.
    EXPECT_EQ(data.maxVertexSize, 224u);
    EXPECT_EQ(data.maxIndexSize, 24u);
    EXPECT_EQ(data.meshHeader.vertCount, 1u);
    EXPECT_EQ(data.meshHeader.indexCount, 0u);
    // Empty data leaves a vertex count of zero and keeps the 224-byte buffer.
    mesh.lookup()->setMeshData(Mesh::VertexBufferType());
    EXPECT_EQ(graphics->getMeshData(mesh).value.meshHeader.vertCount, 0u);
    EXPECT_EQ(graphics->getMeshData(mesh).value.maxVertexSize, 224u);

    // The default vertex has five elements, and adding the instance stream takes it to eleven.
    EXPECT_EQ(graphics->getVertexDeclarationSize(MVT_DEFAULT, MVT_NONE), 5u);
    EXPECT_EQ(graphics->getVertexDeclarationSize(MVT_DEFAULT, MVT_DEFAULT_INSTANCE), 11u);
    // The same type pair gives the same declaration object each time, so declarations are built
    // once and reused.
    EXPECT_EQ(graphics->getVertexDeclaration(MVT_DEFAULT, MVT_NONE),
              graphics->getVertexDeclaration(MVT_DEFAULT, MVT_NONE));

    // Batches without the shader set, or without mesh data, draw nothing.
    GraphicsSystem2::BatchRenderParams params;
    params.mesh = mesh;
    // With no "Default" entry in shaders, the batch fails before the mesh is looked at.
    EXPECT_EQ(graphics->renderBatch(params, "Default"_s, 0, MVT_NONE, 1).getCode(), ErrorCode::UNKNOWN_KEY);
    params.shaders["Default"_s] = GraphicsSystem2::ShaderID("ff.fx"_s, "Crappy"_s);
    params.mesh = Handle<MeshAsset>();
    // With the shader named but no mesh, the batch succeeds without drawing anything.
    EXPECT_EQ(graphics->renderBatch(params, "Default"_s, 0, MVT_NONE, 1).getCode(), ErrorCode::SUCCESS);
}

TEST_F(GraphicsSystemTest, ShaderBankParametersAndTechniques) {
    ShaderBank& bank = graphics->getShaderBank();
    // An effect name maps to its compiled file by swapping .fx for .fxo under ../assets/shaders.
    EXPECT_EQ(ShaderBank::effectPath("ff.fx"_s), "../assets/shaders/ff.fxo"_s);
    // Declared (even if no pass uses it), undeclared, unknown effect, wrong size.
    EXPECT_TRUE(bank.setVariable("lights.fx"_s, "camFar"_s, 50.0f).succeeded());
    EXPECT_EQ(bank.setVariable("test.fx"_s, "modelToWorldInverseTranspose"_s, Matrix4()).getCode(),
              ErrorCode::UNKNOWN_KEY);
    EXPECT_EQ(bank.setVariable("nothing.fx"_s, "camFar"_s, 1.0f).getCode(), ErrorCode::UNKNOWN_KEY);
    // A float does not have the size of the matrix variable, so the write is refused with DX_ERROR
    // rather than UNKNOWN_KEY.
    EXPECT_EQ(bank.setVariable("ff.fx"_s, "modelToWorld"_s, 1.0f).getCode(), ErrorCode::DX_ERROR);
    EXPECT_TRUE(bank.setRawVariable("test.fx"_s, "camFar"_s, nullptr, 0).getCode() == ErrorCode::DX_ERROR);

    ASSERT_TRUE(bank.setShaderTechnique("ff.fx"_s, "Crappy"_s).succeeded());
    const int crappy = bank.getShader("ff.fx"_s)->currentTechnique();
    // A failed selection leaves the technique that was current before.
    EXPECT_EQ(bank.setShaderTechnique("ff.fx"_s, "Nope"_s).getCode(), ErrorCode::UNKNOWN_KEY);
    EXPECT_EQ(bank.getShader("ff.fx"_s)->currentTechnique(), crappy);
    EXPECT_EQ(bank.setShaderTechnique("nothing.fx"_s, "Crappy"_s).getCode(), ErrorCode::UNKNOWN_KEY);
    // An unknown effect begins with zero passes, and the pass and end calls on it must be
    // harmless.
    EXPECT_EQ(bank.BeginShader("nothing.fx"_s), 0u);
    bank.BeginPass("nothing.fx"_s, 0);
    bank.EndPass("nothing.fx"_s);
    bank.EndShader("nothing.fx"_s);

    // Every technique the renderer names is there.
    const std::pair<const char*, std::vector<const char*>> techniques[] = {
        {"ff.fx",
         {"Crappy", "CrappyShadow", "CrappyZPrePass", "CrappyTexturedQuads", "CrappyTexturedQuadsShadow",
          "CrappyTexturedQuadsZPrePass", "CrappyWorldSpaceTriangles", "CrappyWorldSpaceTrianglesShadow",
          "CrappyWorldSpaceTrianglesZPrePass", "CrappyLines", "NonInstancedObject", "NonInstancedObjectShadow"}},
        {"lights.fx", {"SphereLight", "SpotLight", "SpotShadowsLight"}},
        {"test.fx", {"CombineTest", "Decal", "PointParticles"}},
    };
    // getShaderTechnique returns an index of at least 0 for a technique that the effect holds.
    for (const auto& [fx, names] : techniques)
        for (const char* name : names)
            EXPECT_GE(bank.getShaderTechnique(String::copyFrom(fx), String::copyFrom(name)), 0) << fx << " " << name;

    // A second load of a held name keeps the first effect.
    gfx::Effect* before = bank.getShader("ff.fx"_s);
    // CreateShader on a name already held keeps the same effect pointer.
    bank.CreateShader("ff.fx"_s);
    EXPECT_EQ(bank.getShader("ff.fx"_s), before);
    bank.shutdown();
    // shutdown releases every effect, so lookups give null afterwards.
    EXPECT_EQ(bank.getShader("ff.fx"_s), nullptr);
}

TEST_F(GraphicsSystemTest, BrokenAssetFilesAreRefusedWithTheirName) {
    AssetSystem* assets = getSystemDeref<AssetSystem>();
    // A model file with no mesh, and one that is not a model.
    ModelFile empty;
    // A ModelFile saved with no mesh still writes a file. It is refused on load, not on save.
    ASSERT_TRUE(empty.save("../assets/models/empty.KivraModel"_s));
    rendertest::writeFile(root / "assets" / "models" / "junk.KivraModel", {1, 2, 3});
    for (const char* name : {"empty", "junk", "missing"}) {
        Handle<Asset> asset =
            assets->startLoad(ReflectorPtr(MeshAssetLoader::staticType), String::copyFrom(name), ReflectorPtr(), 0);
        ASSERT_TRUE(asset.lookup()) << name;
        // The empty file, the junk file and the missing file all end with the same NOT_IMPLEMENTED
        // status.
        EXPECT_EQ(asset.lookup()->getStatus().getCode(), ErrorCode::NOT_IMPLEMENTED) << name;
        // A refused mesh registers no mesh data with the graphics system.
        EXPECT_EQ(graphics->getMeshData(checked_handle_cast<MeshAsset>(asset)).code.getCode(), ErrorCode::UNKNOWN_KEY);
    }
    std::vector<uint8_t> cut = ddstest::bgraFile(4, 4, {ddstest::solid(4, 4, 1, 2, 3, 4)});
    // Cutting the file to 100 bytes makes the texture load fail with DX_ERROR, and no device
    // texture is made for it.
    cut.resize(100);
    Handle<TextureAsset> tex = texture("cut.dds", cut);
    EXPECT_EQ(tex.lookup()->getStatus().getCode(), ErrorCode::DX_ERROR);
    EXPECT_EQ(graphics->getTexturePtr(tex).code.getCode(), ErrorCode::UNKNOWN_KEY);
    // A frame still runs.
    EXPECT_TRUE(graphics->beginFrame().succeeded());
    // A frame with failed assets loaded still begins and presents.
    EXPECT_TRUE(graphics->present().succeeded());
}

TEST_F(GraphicsSystemTest, ARefusedModelFileIsLoggedWithItsNameAndWhy) {
    Mesh triangle;
    DefaultMeshVertex corners[3] = {};
    corners[1].position[0] = 1;
    corners[2].position[1] = 1;
    // A single triangle is enough for a model that saves and loads as a whole.
    triangle.setData({corners[0], corners[1], corners[2]}, {0, 1, 2});
    ModelFile whole;
    whole.addMesh(triangle);
    ASSERT_TRUE(whole.save("../assets/models/trailing.KivraModel"_s));
    ASSERT_TRUE(whole.save("../assets/models/nan.KivraModel"_s));
    {
        // Four bytes appended past the end of a valid file.
        std::ofstream more(root / "assets" / "models" / "trailing.KivraModel", std::ios::binary | std::ios::app);
        more << "tail";
        // Save does not write a value that is not a number: put one in the
        // last vertex's normal by hand.
        std::fstream nan(root / "assets" / "models" / "nan.KivraModel",
                         std::ios::binary | std::ios::in | std::ios::out);
        const float notANumber = std::nanf("");
        // The seek skips the file header, the chunk header, three 4-byte values and two whole
        // vertices, which lands on the third vertex's normal.
        nan.seekp(sizeof(ModelFileHeader) + sizeof(MeshChunkHeader) + 3 * 4 + 2 * sizeof(DefaultMeshVertex) +
                  offsetof(DefaultMeshVertex, normal));
        nan.write(reinterpret_cast<const char*>(&notANumber), sizeof notANumber);
    }
    rendertest::writeFile(root / "assets" / "models" / "junk.KivraModel", {1, 2, 3, 4, 5, 6, 7, 8});
    // A folder carrying a model file's name, so the open meets a directory.
    std::filesystem::create_directories(root / "assets" / "models" / "folder.KivraModel");
    struct Case {
        const char* name;
        const char* why;
    };
    // Each case pairs a file with the reason the log line must give for it.
    for (const Case& c : {Case{"nan", "a vertex value that is not a finite number"}, Case{"junk", "wrong magic"},
                          Case{"trailing", "bytes after the last chunk"}, Case{"folder", "not a regular file"},
                          Case{"missing", "no such file"}}) {
        SCOPED_TRACE(c.name);
        const std::string file = "../assets/models/" + std::string(c.name) + ".KivraModel";
        LogCapture log;
        // Both the log and stderr are captured: the log for the reasoned line, stderr for the
        // format's own message.
        testing::internal::CaptureStderr();
        Handle<Asset> asset = getSystemDeref<AssetSystem>()->startLoad(ReflectorPtr(MeshAssetLoader::staticType),
                                                                       String::copyFrom(c.name), ReflectorPtr(), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(asset.lookup());
        EXPECT_EQ(asset.lookup()->getStatus().getCode(), ErrorCode::NOT_IMPLEMENTED);
        // Exactly one error line must carry the path and the reason, in this wording.
        EXPECT_EQ(log.count("The model file " + file + " could not be read: " + c.why + ".", Logger_::I_ERROR), 1u);
        // That line is the only one that names the file: the format's own
        // words ("error reading file <name>!") do not say it again.
        EXPECT_EQ(log.count(file), 1u);
        // The format's own stderr message must not end with the path followed by "!".
        EXPECT_EQ(err.find(file + "!"), std::string::npos) << err;
    }
}

// Model files that hold no whole primitive, or whose indices end in a part of
// one, load and draw what they hold: the draw counts whole primitives itself,
// so nothing is read past the indices even when the file stores a larger
// count, and a model with nothing to draw draws nothing, without an error.
TEST_F(GraphicsSystemTest, AModelWithoutWholePrimitivesDrawsWhatItHolds) {
    Handle<TextureAsset> tex = texture("orange.dds", ddstest::bgraFile(4, 4, {ddstest::solid(4, 4, 0, 128, 255, 255)}));
    ASSERT_TRUE(tex.lookup()->getStatus().succeeded());
    // The helper saves a valid model, then overwrites the primCount in its first chunk header, so
    // the stored count can disagree with the indices.
    auto save = [&](const char* name, const Mesh::VertexBufferType& vertices, const Mesh::IndexBufferType& indices,
                    int32_t storedPrimitives) {
        Mesh mesh;
        mesh.setData(vertices, indices);
        ModelFile file;
        file.addMesh(mesh);
        const std::string path = "../assets/models/" + std::string(name) + ".KivraModel";
        ASSERT_TRUE(file.save(String::copyFrom(path)));
        std::fstream patch(path, std::ios::binary | std::ios::in | std::ios::out);
        // The first chunk header follows the file header directly, so primCount sits at their
        // sizes combined.
        patch.seekp(sizeof(ModelFileHeader) + offsetof(MeshChunkHeader, primCount));
        patch.write(reinterpret_cast<const char*>(&storedPrimitives), sizeof storedPrimitives);
    };
    // The left half of the screen, its two triangles and one index more
    // (naming a vertex on the right half), stored as three triangles.
    Mesh::VertexBufferType left = quad(-1, 1, 0, -1);
    // Vertex 4 lies on the right half. Only the seventh index names it, so a correct draw never
    // reaches it.
    left.push_back(v(1, 1, 0, 0));
    Mesh::IndexBufferType sevenIndices = quadIndices;
    sevenIndices.push_back(4);
    // Seven indices hold 7 / 3 = 2 whole triangles, while the file claims 3. A third triangle
    // would need indices 7 and 8, which do not exist.
    save("sevenIndices", left, sevenIndices, 3);
    // None of these three holds a whole triangle: no vertices, vertices without indices, or two
    // indices.
    save("noVertices", {}, {}, 1);
    save("twoVertices", {v(-1, 1, 0, 0), v(1, -1, 0, 0)}, {}, 1);
    save("twoIndices", quad(-1, 1, 1, -1), {0, 1}, 1);

    struct Case {
        const char* name;
        int draws;
        bool leftHalfDrawn;
    };
    // Only sevenIndices issues a draw. The other three load but draw nothing.
    for (const Case& c : {Case{"sevenIndices", 1, true}, Case{"noVertices", 0, false}, Case{"twoVertices", 0, false},
                          Case{"twoIndices", 0, false}}) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Handle<MeshAsset> mesh = checked_handle_cast<MeshAsset>(getSystemDeref<AssetSystem>()->startLoad(
            ReflectorPtr(MeshAssetLoader::staticType), String::copyFrom(c.name), ReflectorPtr(), 0));
        ASSERT_TRUE(mesh.lookup());
        ASSERT_TRUE(mesh.lookup()->getStatus().succeeded());

        // Drawn as a model is: instanced, through the world's technique.
        ASSERT_NO_FATAL_FAILURE(beginWorldDraw(tex));
        const float black[4] = {0, 0, 0, 0};
        // GBuffer1 is cleared to black in every case, so a case cannot see pixels left by the one
        // before it.
        device->clear(gfx::ClearColor, black, 1.0f, 0);
        ShaderBank& bank = graphics->getShaderBank();
        ASSERT_NO_FATAL_FAILURE(writeInstances({{0.0f, 0.0f}}));
        const GraphicsSystem2::BatchRenderParams params = worldBatch(mesh);
        const uint64_t drawsBefore = device->drawCallCount();
        ASSERT_EQ(bank.BeginShader("ff.fx"_s), 1u);
        EXPECT_EQ(graphics->renderBatch(params, "Default"_s, 0, MVT_DEFAULT_INSTANCE, 1).getCode(), ErrorCode::SUCCESS);
        bank.EndShader("ff.fx"_s);
        // A case with nothing to draw must add no draw call.
        EXPECT_EQ(device->drawCallCount(), drawsBefore + uint64_t(c.draws));
        // No line may be logged at I_WARNING or below in the logger's order: these files load
        // without complaint.
        for (const LogCapture::Line& line : log.lines)
            EXPECT_GT(line.level, Logger_::I_WARNING) << line.message;

        // (40, 60) is in the left half, where the two triangles put the texture's red of 1. (120,
        // 60) is in the right half and must stay black in every case.
        EXPECT_NEAR(pixelF("GBuffer1", 40, 60)[0], c.leftHalfDrawn ? 1.0f : 0.0f, 0.01f);
        EXPECT_NEAR(pixelF("GBuffer1", 120, 60)[0], 0.0f, 0.01f);
    }
}

TEST_F(GraphicsSystemTest, ATexturePathThatIsAFolderIsAnUnreadableTexture) {
    // A folder carrying a texture file's name, so opening it as a file fails.
    std::filesystem::create_directories(root / "assets" / "textures" / "folder.dds");
    LogCapture log;
    Handle<Asset> asset = getSystemDeref<AssetSystem>()->startLoad(ReflectorPtr(TextureAssetLoader::staticType),
                                                                   "folder.dds"_s, ReflectorPtr(), 0);
    ASSERT_TRUE(asset.lookup());
    EXPECT_EQ(asset.lookup()->getStatus().getCode(), ErrorCode::DX_ERROR);
    // The open failure is logged once, with the full path.
    EXPECT_EQ(log.count("The texture file ../assets/textures/folder.dds cannot be opened.", Logger_::I_ERROR), 1u);
    EXPECT_TRUE(graphics->beginFrame().succeeded());
    EXPECT_TRUE(graphics->present().succeeded());
}

TEST_F(GraphicsSystemTest, TheGeneratedBaseContentLoads) {
    // The content tool's models and textures, as the game finds them.
    for (const char* name : {"unitsphere", "lightCone", "unitCube", "betaPillar", "betaCrate", "flashlight"}) {
        // The generated files are copied from the game's own assets, so this checks real content,
        // not files the test wrote.
        std::filesystem::copy_file(gameRoot() / "assets" / "models" / (std::string(name) + ".KivraModel"),
                                   root / "assets" / "models" / (std::string(name) + ".KivraModel"));
        Handle<Asset> asset = getSystemDeref<AssetSystem>()->startLoad(ReflectorPtr(MeshAssetLoader::staticType),
                                                                       String::copyFrom(name), ReflectorPtr(), 0);
        EXPECT_TRUE(asset.lookup()->getStatus().succeeded()) << name;
        // Each loaded model must have registered mesh data with at least one vertex.
        EXPECT_GT(graphics->getMeshData(checked_handle_cast<MeshAsset>(asset)).value.meshHeader.vertCount, 0u);
    }
    for (const char* name : {"flatNormal.dds", "black.dds"}) {
        std::filesystem::copy_file(gameRoot() / "assets" / "textures" / name, root / "assets" / "textures" / name);
        Handle<Asset> asset = getSystemDeref<AssetSystem>()->startLoad(ReflectorPtr(TextureAssetLoader::staticType),
                                                                       String::copyFrom(name), ReflectorPtr(), 0);
        EXPECT_TRUE(asset.lookup()->getStatus().succeeded()) << name;
    }
}

// Scripts unproject with the screen point and the scene-depth flag, which
// changes nothing; without a camera the point comes back as it is.
TEST_F(GraphicsSystemTest, UnprojectingByNameTakesTheSceneDepthFlag) {
    // With no camera, the result must equal this point for both flag values.
    const Vec4 screenPoint(0.25f, 0.4f, 0.5f, 1.0f);
    for (bool useSceneDepth : {false, true}) {
        ErrorReturn<Variant> byName =
            graphics->bind("unprojectPointFromLastFrame"_s)->call(Variant(screenPoint), Variant(useSceneDepth));
        ASSERT_TRUE(byName.code.succeeded()) << byName.code.toString().view();
        EXPECT_EQ(byName.value.get<Vec4>().value, screenPoint);
    }
}

using GraphicsSystemDeathTest = GraphicsSystemTest;

TEST_F(GraphicsSystemDeathTest, AnEffectThatDoesNotCompileEndsTheProgramAfterLoggingWhy) {
    // A forked child has no drawing context: run the test again in a new process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The shaders folder is replaced by an empty one, so the bank sees only the files written
    // below.
    std::filesystem::remove(root / "assets" / "shaders");
    std::filesystem::create_directories(root / "assets" / "shaders");
    rendertest::writeFile(root / "assets" / "shaders" / "bad.fxo",
                          {'{', '"', 'p', 'a', 'r', 'a', 'm', 's', '"', ':', '{', '}', ',', '"', 't', 'e', 'c', 'h',
                           'n', 'i', 'q', 'u', 'e', 's', '"', ':', '{', '"', 'T', '"', ':', '[', '{', '"', 'v', 's',
                           '"', ':', '"', 'a', '"', ',', '"', 'f', 's', '"', ':', '"', 'a', '"', '}', ']', '}', '}'});
    rendertest::writeFile(root / "assets" / "shaders" / "a", {'n', 'o', 't', ' ', 'G', 'L', 'S', 'L'});
    // The program must exit with code 1, and its output must name the effect it was processing.
    EXPECT_EXIT(graphics->getShaderBank().CreateShader("bad.fx"_s), ::testing::ExitedWithCode(1),
                "Errors occurred while processing effect bad.fx");
}

// A vertex semantic or primitive type the device cannot take ends the
// program; the report names the enumerator (its number when it has none).
TEST_F(GraphicsSystemDeathTest, AnUnknownLayoutOrPrimitiveIsReportedByName) {
    // The threadsafe style runs the test again in a new process, as in the effect test above.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GraphicsSystem2::MeshData polygons;
    // MPT_POLYGONS has no device primitive type. The report names the enumerator and the method.
    polygons.meshHeader.primType = MPT_POLYGONS;
    EXPECT_EXIT(graphics->getPrimType(polygons), ::testing::ExitedWithCode(1),
                "Unknown MeshPrimitiveType MPT_POLYGONS\\. GraphicsSystem2::getD3DPrimType");

    // Type 7 carries semantic 9, which has no enumerator, so the report can only give its number.
    VertexDescription odd("OddVertex"_s, MeshVertexType(7), 4);
    odd.addElement(VertexElement(0, "weight"_s, VertexElementSemantic(9), 1, 1));
    // Adding the type is accepted; the failure comes only when a declaration is built from it.
    graphics->addVertexType(odd);
    EXPECT_EXIT(graphics->getVertexDeclarationSize(MeshVertexType(7), MVT_NONE), ::testing::ExitedWithCode(1),
                "Unknown VertexElementSemantic 9\\. GraphicsSystem2::addD3D9VertexElements");
}

TEST_F(GraphicsSystemDeathTest, AShaderThatDoesNotCompileIsNamedByItsFileAndLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::filesystem::remove(root / "assets" / "shaders");
    std::filesystem::create_directories(root / "assets" / "shaders");
    // The effect names a common file, and each technique pass names a vertex and a fragment file,
    // all read from the shaders folder.
    const std::string fx = R"({"common": "common.glsl", "params": {},
        "techniques": {"T": [{"vs": "good.vert", "fs": "broken.frag"}]}})";
    const std::string common = "// shared\n";
    const std::string vert = "void main() { gl_Position = vec4(0.0); }\n";
    const std::string frag = "out vec4 colour;\nvoid main() { colour = vec4(1.0) }\n";  // no ';' on line 2
    for (const auto& [name, text] : {std::pair{"named.fxo", fx}, std::pair{"common.glsl", common},
                                     std::pair{"good.vert", vert}, std::pair{"broken.frag", frag}})
        rendertest::writeFile(root / "assets" / "shaders" / name, std::vector<uint8_t>(text.begin(), text.end()));
    // The report must give the effect path, then the fragment stage and file, then broken.frag:2,
    // the line with the missing ';'.
    EXPECT_EXIT(graphics->getShaderBank().CreateShader("named.fx"_s), ::testing::ExitedWithCode(1),
                "shaders/named\\.fxo:.*fragment shader broken\\.frag:.*broken\\.frag:2\\(");
}
