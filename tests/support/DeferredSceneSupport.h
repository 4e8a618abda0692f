/*
 * Sets up a deferred lighting scene and reads single pixels back from it. SetUp builds the level,
 * the textures, the floor and cube meshes and the camera entity. fillGBuffer and fillShadowMap
 * draw the same list of objects from sceneObjects, once with the "Default" technique of "ff.fx"
 * and once with its "Shadow" technique. drawLight reads the "GBuffer1" to "GBuffer3" and
 * "ShadowMap" targets and reuses the "GBuffer" depth target, so the targets it samples must be
 * filled before it runs. pixelOf turns a world point into a pixel with the same camera matrices
 * used for drawing.
 */
#pragma once

// A small deferred scene drawn straight through the graphics system, for
// pixel tests of what lights and decals draw: a level with a camera, a white
// floor (the plane y = 0, 16 x 16 about the origin) and optional boxes, the
// G-buffer filled with "ff.fx", the shadow map drawn from a light, and the
// light buffer or the albedo read back at the pixel where a world point
// lands.

#include "support/DdsTestSupport.h"
#include "support/LevelTestSupport.h"
#include "support/RenderTestSupport.h"

#include "core/level/Coordinator.h"
#include "core/level/TransformComponent.h"
#include "core/math/Quaternion.h"
#include "reflection/runtime/Reflection.h"
#include "render/device/TextureAsset.h"
#include "render/device/TextureAssetLoader.h"
#include "render/model/DynamicMeshAssetLoader.h"
#include "render/model/MeshAsset.h"
#include "render/scene/ViewerComponent.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace rendertest {

// A rotation by `angle` radians about the x axis (+z turns towards -y).
inline Quaternion aboutX(float angle) {
    return Quaternion(std::cos(angle / 2), std::sin(angle / 2), 0, 0);
}

class DeferredSceneTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // A fatal failure in the base SetUp leaves nothing to build on, so the scene is not made.
        if (HasFatalFailure())
            return;
        // The models are copied into `root`'s assets, where the asset system loads from. A copy
        // onto an existing file throws std::filesystem::filesystem_error.
        for (const char* name : {"unitsphere", "lightCone", "unitCube"})
            std::filesystem::copy_file(gameRoot() / "assets" / "models" / (std::string(name) + ".KivraModel"),
                                       root / "assets" / "models" / (std::string(name) + ".KivraModel"));
        level = construct<Coordinator>(defaultAllocationCategory);
        level.lookup()->setName("TestLevel"_s);
        // The 4 x 4 white texture becomes the diffuse map and the black one the emissive and
        // specular maps in fillGBuffer.
        white = texture("white.dds", ddstest::bgraFile(4, 4, {ddstest::solid(4, 4, 255, 255, 255, 255)}));
        black = texture("black4.dds", ddstest::bgraFile(4, 4, {ddstest::solid(4, 4, 0, 0, 0, 255)}));
        floor = dynamicMesh();
        // The first two triangles are repeated in the opposite winding, so the floor shows
        // whichever face culling is set.
        floor.lookup()->setMeshData(planeVertices(8.0f), {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2});
        // The cube is found by the name "unitCube" through the reflected "MeshAssetLoader" type;
        // each box is drawn with this one mesh.
        cube = checked_handle_cast<MeshAsset>(getSystemDeref<AssetSystem>()->startLoad(
            ReflectorPtr(Reflection().getType("MeshAssetLoader"_s)), "unitCube"_s, ReflectorPtr(), 0));
        // Above the floor, looking down at the origin from the -z side.
        camera = entity("Camera", Vec4(0, 10, -6, 1), aboutX(std::atan2(10.0f, 6.0f)));
        // projectionOf reads the camera's "viewer" component.
        leveltest::get(camera)->addComponent<ViewerComponent>("viewer"_s);
    }

    void TearDown() override {
        // The level may already be gone. cremateDeadObjects then frees what was murdered before
        // the base fixture tears down.
        if (Coordinator* c = level.lookup().get())
            c->murder();
        cremateDeadObjects();
        RenderTest::TearDown();
    }

    Handle<MeshAsset> dynamicMesh() {
        // Every call starts a new load under the dynamic asset name; the caller fills in the mesh
        // data afterwards with setMeshData.
        return checked_handle_cast<MeshAsset>(getSystemDeref<AssetSystem>()->startLoad(
            ReflectorPtr(DynamicMeshAssetLoader::staticType), AssetSystem::dynamicAssetName(), ReflectorPtr(), 0));
    }
    Handle<TextureAsset> texture(const char* name, const std::vector<uint8_t>& bytes) {
        // The file is written first because the loader is started with its file name.
        writeFile(root / "assets" / "textures" / name, bytes);
        return checked_handle_cast<TextureAsset>(getSystemDeref<AssetSystem>()->startLoad(
            ReflectorPtr(TextureAssetLoader::staticType), String::copyFrom(name), ReflectorPtr(), 0));
    }

    // The square y = 0, |x|, |z| <= half, facing up, both windings.
    static Mesh::VertexBufferType planeVertices(float half) {
        Mesh::VertexBufferType v(4);
        const float corners[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
        for (int i = 0; i < 4; ++i) {
            v[size_t(i)] = DefaultMeshVertex{};
            v[size_t(i)].position[0] = corners[i][0];
            v[size_t(i)].position[2] = corners[i][1];
            v[size_t(i)].normal[1] = 1;
            // u is 1 on the +x side and v is 0 on the +z side, so corner (half, half) gets (1, 0)
            // and corner (-half, -half) gets (0, 1).
            v[size_t(i)].texCoord0[0] = corners[i][0] > 0 ? 1.0f : 0.0f;
            v[size_t(i)].texCoord0[1] = corners[i][1] > 0 ? 0.0f : 1.0f;
        }
        return v;
    }

    // The entity is a child of the level, and its transform sits under the "transform" key that
    // viewOf and cameraConstants look up.
    Handle<Entity> entity(const char* name, const Vec4& position, const Quaternion& orientation = Quaternion()) {
        Handle<Entity> e = construct<Entity>(defaultAllocationCategory);
        leveltest::get(e)->setName(String::copyFrom(name));
        leveltest::get(e)->setParent(leveltest::up(level));
        TransformComponent* t = leveltest::get(e)->addComponent<TransformComponent>("transform"_s).lookup().get();
        t->setPosition(position);
        t->setOrientation(orientation);
        return e;
    }

    // Sets one constant of a batch's list on `fx`.
    void setConstant(const String& fx, const String& name, const GraphicsSystem2::ShaderConstantValue& value) {
        ShaderBank& bank = graphics->getShaderBank();
        ErrorCode code;
        // The call is chosen by the type the variant holds. A texture handle is turned into the
        // device texture first, and a failure is reported without stopping the test.
        if (const float* f = std::get_if<float>(&value))
            code = bank.setVariable(fx, name, *f);
        else if (const Vec4* v = std::get_if<Vec4>(&value))
            code = bank.setVariable(fx, name, *v);
        else if (const Matrix4* m = std::get_if<Matrix4>(&value))
            code = bank.setVariable(fx, name, *m);
        else if (const Handle<TextureAsset>* t = std::get_if<Handle<TextureAsset>>(&value))
            code = bank.setTexture(bank.getShader(fx), name, graphics->getTexturePtr(*t).value);
        EXPECT_TRUE(code.succeeded()) << name.toCString() << " of " << fx.toCString();
    }

    // This is the world-to-camera matrix, the inverse of the camera's world transform with scale
    // left out.
    Matrix4 viewOf(const Handle<Entity>& e) {
        return leveltest::get(e)
            ->getComponentAs<TransformComponent>("transform"_s)
            .lookup()
            ->getTransformationMatrix(TransformComponent::INTO_WORLD_SPACE | TransformComponent::INVERT |
                                      TransformComponent::OMIT_SCALE);
    }
    Matrix4 projectionOf(const Handle<Entity>& e) {
        return leveltest::get(e)
            ->getComponentAs<ViewerComponent>("viewer"_s)
            .lookup()
            ->getProjectionMatrix(float(Width) / float(Width), float(Height) / float(Width));
    }

    void cameraConstants(const String& fx) {
        const Matrix4 view = viewOf(camera);
        const Matrix4 toWorld =
            leveltest::get(camera)
                ->getComponentAs<TransformComponent>("transform"_s)
                .lookup()
                ->getTransformationMatrix(TransformComponent::INTO_WORLD_SPACE | TransformComponent::OMIT_SCALE);
        // Matrices are transposed on their way to the shader. The view matrix is the inverse of
        // toWorld, so its inverse transpose is toWorld transposed; transposing that again leaves
        // toWorld as it is.
        setConstant(fx, "worldToView"_s, view.transpose());
        setConstant(fx, "viewToWorld"_s, toWorld.transpose());
        setConstant(fx, "worldToViewInverseTranspose"_s, toWorld);
        setConstant(fx, "viewToProjection"_s, projectionOf(camera));
        // The viewport in pixels is (0, 0, Width, Height), and this call's result is not checked.
        graphics->getShaderBank().setVariable(fx, "viewportPixels"_s, Vec4(0, 0, float(Width), float(Height)));
    }

    // Draws `bp` with every pass of its "Default" technique.
    void draw(const GraphicsSystem2::BatchRenderParams& bp, const char* set = "Default") {
        // at() throws std::out_of_range when the batch has no shader set with that name.
        const GraphicsSystem2::ShaderID& id = bp.shaders.at(String::copyFrom(set));
        for (const auto& [name, value] : bp.shaderConstants)
            setConstant(id.effect, name, value);
        ShaderBank& bank = graphics->getShaderBank();
        // Failed ASSERTs here end only draw; the caller goes on.
        ASSERT_TRUE(bank.setShaderTechnique(id.effect, id.technique).succeeded()) << id.technique.toCString();
        // BeginShader returns the pass count, and each pass draws the batch once with one instance
        // before EndShader closes the effect.
        const unsigned passes = bank.BeginShader(id.effect);
        ASSERT_GT(passes, 0u);
        for (unsigned p = 0; p < passes; ++p)
            EXPECT_TRUE(graphics->renderBatch(bp, String::copyFrom(set), p, MVT_NONE, 1).succeeded());
        bank.EndShader(id.effect);
    }

    // A box is the unit cube scaled by `size` on each axis and moved to `centre`.
    struct Box {
        Vec4 centre;
        Vec4 size;
    };
    GraphicsSystem2::BatchRenderParams object(const Handle<MeshAsset>& mesh, const Matrix4& model) {
        GraphicsSystem2::BatchRenderParams bp;
        bp.mesh = mesh;
        bp.shaders["Default"_s] = GraphicsSystem2::ShaderID("ff.fx"_s, "NonInstancedObject"_s);
        bp.shaders["Shadow"_s] = GraphicsSystem2::ShaderID("ff.fx"_s, "NonInstancedObjectShadow"_s);
        bp.shaderConstants["modelToWorld"_s] = model.transpose();
        // This follows the same reasoning as worldToViewInverseTranspose: the inverse transpose,
        // transposed for the shader, is simply the inverse.
        bp.shaderConstants["modelToWorldInverseTranspose"_s] = model.inverse();
        return bp;
    }
    std::vector<GraphicsSystem2::BatchRenderParams> sceneObjects() {
        // The floor comes first with the identity matrix, then one cube for each entry of `boxes`,
        // in order.
        std::vector<GraphicsSystem2::BatchRenderParams> out{object(floor, Matrix4())};
        for (const Box& b : boxes) {
            // For example, centre (0, 1, 0) and size (2, 2, 2) put 2 on the diagonal and (0, 1, 0)
            // in column 3.
            Matrix4 m;
            m[0][0] = b.size.x;
            m[1][1] = b.size.y;
            m[2][2] = b.size.z;
            m[0][3] = b.centre.x;
            m[1][3] = b.centre.y;
            m[2][3] = b.centre.z;
            out.push_back(object(cube, m));
        }
        return out;
    }

    // The G-buffer of the floor and the boxes, seen from the camera.
    void fillGBuffer() {
        // The depth target "GBuffer" filled here is the one drawLight draws against.
        ASSERT_TRUE(graphics->useRenderTargets("GBuffer1"_s, "GBuffer2"_s, "GBuffer3"_s).succeeded());
        ASSERT_TRUE(graphics->useDepthTarget("GBuffer"_s).succeeded());
        const float zero[4] = {0, 0, 0, 0};
        // Colour is cleared to zero, depth to 1 and stencil to 0.
        device->clear(gfx::ClearColor | gfx::ClearDepth | gfx::ClearStencil, zero, 1.0f, 0);
        device->setViewport(0, 0, Width, Height);
        cameraConstants("ff.fx"_s);
        ShaderBank& bank = graphics->getShaderBank();
        // These three maps are set once on "ff.fx" and are shared by every object drawn below.
        bank.setTexture(bank.getShader("ff.fx"_s), "diffuseMap_texture"_s, graphics->getTexturePtr(white).value);
        bank.setTexture(bank.getShader("ff.fx"_s), "emissiveMap_texture"_s, graphics->getTexturePtr(black).value);
        bank.setTexture(bank.getShader("ff.fx"_s), "specularMap_texture"_s, graphics->getTexturePtr(black).value);
        for (const auto& bp : sceneObjects())
            draw(bp);
    }

    // The shadow map of the floor and the boxes seen from `lightView` and
    // `lightProjection` (what a shadowing light hands its shadow render).
    void fillShadowMap(const Matrix4& lightView, const Matrix4& lightProjection) {
        ASSERT_TRUE(graphics->useRenderTargets("ShadowMap"_s).succeeded());
        ASSERT_TRUE(graphics->useDepthTarget("ShadowMap"_s).succeeded());
        const float zero[4] = {0, 0, 0, 0};
        device->clear(gfx::ClearColor | gfx::ClearDepth, zero, 1.0f, 0);
        device->setViewport(0, 0, Width, Height);
        cameraConstants("ff.fx"_s);
        // The light view is transposed like the other matrices, and the light projection is passed
        // unchanged, as viewToProjection is.
        setConstant("ff.fx"_s, "worldToLightView"_s, lightView.transpose());
        setConstant("ff.fx"_s, "lightViewToLightProjection"_s, lightProjection);
        for (const auto& bp : sceneObjects())
            draw(bp, "Shadow");
    }

    // The light buffer, cleared, then one light batch (stencil cleared first,
    // as the lighting pass does for every light).
    void drawLight(const GraphicsSystem2::BatchRenderParams& bp) {
        ASSERT_TRUE(graphics->useRenderTargets("LBuffer"_s).succeeded());
        ASSERT_TRUE(graphics->useDepthTarget("GBuffer"_s).succeeded());
        const float zero[4] = {0, 0, 0, 0};
        // Only colour is cleared here and stencil separately, so the depth of the G-buffer stays
        // for the light's draw.
        device->clear(gfx::ClearColor, zero, 1.0f, 0);
        device->clear(gfx::ClearStencil, zero, 0.0f, 0);
        device->setViewport(0, 0, Width, Height);
        // The camera constants and targets go to the effect named by the light's "Default" shader
        // set, which is the effect that draw uses.
        const String fx = bp.shaders.at("Default"_s).effect;
        cameraConstants(fx);
        ShaderBank& bank = graphics->getShaderBank();
        // Each target is bound as "<name>_texture", for example "GBuffer1_texture". The shadow map
        // is bound for every light.
        for (const char* name : {"GBuffer1", "GBuffer2", "GBuffer3", "ShadowMap"})
            bank.setTexture(bank.getShader(fx), String::copyFrom((std::string(name) + "_texture").c_str()),
                            graphics->getRenderTargetTexture(String::copyFrom(name)).value);
        draw(bp);
    }

    // The pixel (x right, y down from the top row) where `world` lands.
    std::pair<int, int> pixelOf(const Vec4& world) {
        const Vec4 view = viewOf(camera) * Vec4(world.x, world.y, world.z, 1);
        const Vec4 clip = view * projectionOf(camera);
        // The x term maps clip.x / clip.w from -1..1 to 0..Width and the y term maps clip.y /
        // clip.w from 1..-1 to rows 0..Height. For example, a point at clip.x / clip.w = 0 lands
        // at column Width / 2, and int() then truncates toward zero.
        const float x = (clip.x / clip.w * 0.5f + 0.5f) * float(Width);
        const float y = (0.5f - clip.y / clip.w * 0.5f) * float(Height);
        return {int(x), int(y)};
    }
    float lightAt(const Vec4& world) {
        auto [x, y] = pixelOf(world);
        // Only the first channel of the light buffer pixel is returned.
        return pixelF("LBuffer", x, y)[0];
    }
    std::vector<float> albedoAt(const Vec4& world) {
        auto [x, y] = pixelOf(world);
        // Every channel of the first G-buffer target is returned.
        return pixelF("GBuffer1", x, y);
    }

    Handle<Coordinator> level;
    Handle<Entity> camera;
    Handle<TextureAsset> white;
    Handle<TextureAsset> black;
    Handle<MeshAsset> floor;
    Handle<MeshAsset> cube;
    // Tests add boxes before calling fillGBuffer or fillShadowMap, since sceneObjects reads this
    // list on each call.
    std::vector<Box> boxes;
};

}  // namespace rendertest
