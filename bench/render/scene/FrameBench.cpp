// The deferred frame's cost on the CPU and on the software renderer.
//
// FrameSubmission: one frame's submission of N models of 10 meshes (the
// scene graph's walk, culling through the grid, batching, constant upload
// and instance records), against a plain GL loop of ours issuing the same
// draws: per mesh, the models' matrices written into a mapped buffer and one
// instanced draw, with the camera constants set once. Both run interleaved on
// the same device, program, meshes and target; thread CPU time, so the
// rasteriser's own threads are left out.
//
// Culling: collecting the visible components of a 10,000-object map for a
// footprint covering 1%, 10% or 100% of it, against testing every object's
// position against the footprint (what culling without the grid costs).
//
// EmptyFrame: a frame of an empty level with a camera at 1280 x 720 against a
// bare clear of the same targets and a present (wall time, the GPU waited for).

#include "support/InterleavedPair.h"
#include "support/SourceTree.h"

#include "core/io/AssetSystem.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/MapRootEntity.h"
#include "core/level/TransformComponent.h"
#include "core/object/ObjectMap.h"
#include "core/system/SystemSystem.h"
#include "core/window/WindowSystem2.h"
#include "physics/broadphase/PartitioningGrid.h"
#include "physics/shapes/BoundingVolume.h"
#include "platform/gl/GfxDevice.h"
#include "platform/gl/GfxEffect.h"
#include "platform/input/EventPump.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/Reflection.h"
#include "render/device/GraphicsSystem2.h"
#include "render/device/TextureAsset.h"
#include "render/drawables/ModelGraphicsComponent2.h"
#include "render/model/MeshAsset.h"
#include "render/model/MeshAssetLoader.h"
#include "render/scene/GraphicsManager2.h"
#include "render/scene/SceneGraph.h"
#include "render/scene/ViewerComponent.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// Boots the engine headless, sizes the window and creates an empty level with its graphics
// manager. The helpers build entities, cameras and a partitioned map inside that level.
struct Renderer {
    // The default size is 160 by 120; the empty-frame benchmark asks for 1280 by 720.
    explicit Renderer(int width = 160, int height = 120) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("KIVRA_HEADLESS", "1", 0);
        previous = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(gameTreeRoot()) / "bin");
        SystemSystem::bootstrap();
        // A resize event sent through the window procedure sets the size the way a platform window
        // would report it. This step is skipped if there is no window system.
        if (WindowSystem2* window = getSystemDeref<WindowSystem2>()) {
            PlatformEvent e;
            e.type = PlatformEvent::Type::WindowResized;
            e.width = width;
            e.height = height;
            window->wndProc(e);
        }
        graphics = getSystemDeref<GraphicsSystem2>();
        // The level is a fresh Coordinator. Its "graphics2" manager is the one that cameras are
        // pushed to and that owns the scene graph.
        level = construct<Coordinator>(defaultAllocationCategory);
        manager = checked_handle_cast<GraphicsManager2>(level.lookup()->getManager("graphics2"_s));
    }
    ~Renderer() {
        // The level is murdered and dead objects are cremated before the systems shut down; the
        // working directory is restored last.
        if (Coordinator* c = level.lookup().get())
            c->murder();
        cremateDeadObjects();
        SystemSystem::shutdown();
        std::filesystem::current_path(previous);
    }
    // Creates a named entity under parent, or directly under the level when parent is an invalid
    // handle.
    Handle<Entity> entity(const char* name, Handle<Object> parent = Handle<Object>()) {
        Handle<Entity> e = construct<Entity>(defaultAllocationCategory);
        e.lookup()->setName(String::copyFrom(name));
        e.lookup()->setParent(parent.isValid() ? parent : unchecked_handle_cast<Object>(level));
        return e;
    }
    // A camera entity with a transform and a viewer, pushed onto the manager. The submission
    // benchmark reads it back through getCurrentCamera.
    Handle<Entity> camera(Vec4 position) {
        Handle<Entity> cam = entity("Camera");
        cam.lookup()->addComponent<TransformComponent>("transform"_s).lookup()->setPosition(position);
        cam.lookup()->addComponent<ViewerComponent>("viewer"_s);
        manager.lookup()->pushCamera(cam);
        return cam;
    }
    // A map root under the level, holding a partitioning grid of extent by extent in x and z at
    // the origin. The grid lives on a child entity with this exact name, and updateSize is called
    // after the cell size, size and position are set.
    Handle<MapRootEntity> map(float extent, float cell) {
        Handle<MapRootEntity> root = construct<MapRootEntity>(defaultAllocationCategory);
        root.lookup()->setName("Map"_s);
        root.lookup()->setParent(unchecked_handle_cast<Object>(level));
        root.lookup()->addComponent<TransformComponent>("transform"_s);
        Handle<Entity> holder = entity(".MapData_partitioningGrid", unchecked_handle_cast<Object>(root));
        PartitioningGrid* g = holder.lookup()->addComponent<PartitioningGrid>("partitioning"_s).lookup().get();
        g->setCellSize(cell);
        g->setSize(Vec4(extent, 0, extent, 0));
        g->setPosition(Vec4(0, 0, 0, 1));
        g->updateSize();
        return root;
    }
    // Returns null when the manager has no scene graph; callers check for this before use.
    SceneGraph* graph() { return manager.lookup()->getSceneGraph().lookup().get(); }

    std::filesystem::path previous;
    GraphicsSystem2* graphics = nullptr;
    Handle<Coordinator> level;
    Handle<GraphicsManager2> manager;
};

// A cube of edge 0.2 in a mesh asset of its own name.
Handle<MeshAsset> cubeMesh(int i) {
    // The name benchCune<i> is not used; the name is benchCube<i>, which models pass to
    // setMeshName to find this mesh.
    Handle<MeshAsset> mesh = checked_handle_cast<MeshAsset>(
        getSystemDeref<AssetSystem>()->startLoad(ReflectorPtr(MeshAssetLoader::staticType),
                                                 String::copyFrom("benchCube" + std::to_string(i)), ReflectorPtr(), 0));
    // Eight corners at plus or minus 0.1 and 36 indices give two triangles on each of six faces.
    // Every normal is (0, 0, -1) and every UV is (0, 0).
    MeshBuilder builder(MPT_TRIANGLES);
    const float s = 0.1f;
    builder.setVertexPositions(
        {{-s, -s, -s}, {s, -s, -s}, {s, s, -s}, {-s, s, -s}, {-s, -s, s}, {s, -s, s}, {s, s, s}, {-s, s, s}});
    builder.setNormals(MeshBuilder::Vec3Vec(8, MeshVector3(0, 0, -1)));
    builder.setUVs(MeshBuilder::Vec2Vec(8, MeshVector2(0, 0)));
    builder.setConsolidatedIndices(
        {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1, 3, 2, 6, 3, 6, 7, 0, 3, 7, 0, 7, 4, 1, 5, 6, 1, 6, 2});
    mesh.lookup()->setMeshData(builder);
    return mesh;
}

// Times scene-graph renders against a hand-written submission of the same batches. A warm-up
// render and draw counts on both sides tie the comparison to equal work.
void BM_FrameSubmission(benchmark::State& state) {
    // The model count, 1000 or 10000 from the registration.
    const int count = int(state.range(0));
    Renderer r;
    GraphicsSystem2* g = r.graphics;
    if (!g || !g->getDevice() || !r.graph()) {
        state.SkipWithError("no graphics device");
        return;
    }
    gfx::Device* device = g->getDevice();
    // Extent 200 with cells of 4. The models placed below lie within x in [-10, 10) and z in [-30,
    // 0).
    const Handle<MapRootEntity> map = r.map(200.0f, 4.0f);
    r.camera(Vec4(0, 5, -60, 1));
    std::vector<Handle<MeshAsset>> meshes;
    for (int i = 0; i < 10; ++i)
        meshes.push_back(cubeMesh(i));
    // A grid of models in front of the camera, every one in view.
    std::vector<TransformComponent*> transforms;
    for (int i = 0; i < count; ++i) {
        Handle<Entity> e = r.entity("M", unchecked_handle_cast<Object>(map));
        TransformComponent* t = e.lookup()->addComponent<TransformComponent>("transform"_s).lookup().get();
        // Models per row: 32 for up to 1000 models, 100 above that. For count 1000 and i = 999,
        // column 7 and row 31 give x = -10 + 20 * 7 / 32 = -5.625 and z = -30 + 30 * 31 / 32 =
        // -0.9375.
        const int side = count <= 1000 ? 32 : 100;
        t->setPosition(Vec4(-10.0f + 20.0f * float(i % side) / float(side), 0.5f,
                            -30.0f + 30.0f * float(i / side) / float(side), 1));
        transforms.push_back(t);
        // Model i uses mesh i % 10 with the black texture in the world layer. onLoadComplete is
        // called directly once the names are set.
        ModelGraphicsComponent2* m = e.lookup()->addComponent<ModelGraphicsComponent2>("graphics2"_s).lookup().get();
        m->setMeshName(String::copyFrom("benchCube" + std::to_string(i % 10)));
        m->setTextureName("black.dds"_s);
        m->setLayer(SceneGraph::WORLD);
        m->onLoadComplete();
        // A box of 0.2, matching the cube's edge. It is run once with doFrame before the first
        // render.
        BoundingVolume* v = e.lookup()->addComponent<BoundingVolume>("boundingVolume"_s).lookup().get();
        v->setVolumeType(BV_BOX);
        v->setHitBox(Vec4(0.2f, 0.2f, 0.2f, 0));
        v->doFrame();
    }
    GraphicsSystem2::SceneRenderParams params;
    params.viewer = r.manager.lookup()->getCurrentCamera();
    params.layer = SceneGraph::WORLD;
    params.depthTarget = "GBuffer"_s;
    for (const char* name : {"GBuffer1", "GBuffer2", "GBuffer3"})
        params.renderTargetBindings.emplace_back(String::copyFrom(name), "<target>"_s);
    // One untimed render whose draw count must be exactly 10, one instanced batch per mesh; any
    // other count skips the benchmark.
    const uint64_t before = device->drawCallCount();
    r.graph()->render(params);
    if (device->drawCallCount() - before != 10) {
        state.SkipWithError("the scene did not draw one batch per mesh");
        return;
    }

    // The anchor: the same camera constants, textures and draws, by hand.
    ShaderBank& bank = g->getShaderBank();
    // The anchor sets constants, textures and the technique on the same ff.fx effect directly.
    gfx::Effect* fx = bank.getShader("ff.fx"_s);
    TransformComponent* cam = params.viewer.lookup()->getComponentAs<TransformComponent>("transform"_s).lookup().get();
    ViewerComponent* viewer = params.viewer.lookup()->getComponentAs<ViewerComponent>("viewer"_s).lookup().get();
    // The black texture is loaded by the loader type's name; it is the same texture every model
    // was given.
    Handle<TextureAsset> black = checked_handle_cast<TextureAsset>(getSystemDeref<AssetSystem>()->startLoad(
        ReflectorPtr(Reflection().getType("TextureAssetLoader"_s)), "black.dds"_s, ReflectorPtr(), 0));
    gfx::Code hr = gfx::kOk;
    // One buffer with room for every model's record; each mesh writes its own slice of it per
    // frame.
    gfx::Buffer* instances = device->createBuffer(size_t(count) * sizeof(DefaultInstanceVertex), true, false, &hr);
    gfx::Layout* layout = g->getVertexDeclaration(MVT_DEFAULT, MVT_DEFAULT_INSTANCE);
    // Grouping by i % 10 is the same split as the mesh names, so byMesh[m] holds exactly the
    // models drawn with meshes[m]. With 1000 models, each group holds 100.
    std::vector<std::vector<TransformComponent*>> byMesh(10);
    for (int i = 0; i < count; ++i)
        byMesh[size_t(i % 10)].push_back(transforms[size_t(i)]);
    // Draws and frames of each side, so that a side that drew less than the
    // other (a culling fault, a mesh not uploaded) cannot pass for a faster one.
    uint64_t oursDraws = 0, anchorDraws = 0;
    int64_t oursFrames = 0, anchorFrames = 0;
    // Renders n frames through the scene graph, waits for the device once at the end, and counts
    // the draws those frames issued.
    auto ours = [&](int64_t n) {
        const uint64_t first = device->drawCallCount();
        for (int64_t k = 0; k < n; ++k)
            r.graph()->render(params);
        device->finish();
        oursDraws += device->drawCallCount() - first;
        oursFrames += n;
    };
    auto anchor = [&](int64_t n) {
        const uint64_t first = device->drawCallCount();
        for (int64_t k = 0; k < n; ++k) {
            // These are the same targets the scene params name: three colour targets and the
            // GBuffer depth.
            g->useRenderTargets("GBuffer1"_s, "GBuffer2"_s, "GBuffer3"_s);
            g->useDepthTarget("GBuffer"_s);
            using TC = TransformComponent;
            // The camera constants come from the camera's transform, transposed before upload, and
            // are set once per frame rather than per mesh.
            bank.setVariable(fx, "worldToView"_s,
                             cam->getTransformationMatrix(TC::INVERT | TC::OMIT_SCALE).transpose());
            bank.setVariable(fx, "viewToWorld"_s, cam->getTransformationMatrix(TC::OMIT_SCALE).transpose());
            bank.setVariable(fx, "worldToViewInverseTranspose"_s,
                             cam->getTransformationMatrix(TC::TRANSPOSE | TC::OMIT_SCALE).transpose());
            bank.setVariable(fx, "viewToProjection"_s, viewer->getProjectionMatrix(1.0f, 0.75f));
            gfx::Texture* tex = g->getTexturePtr(black).value;
            for (const char* t :
                 {"diffuseMap_texture", "normalMap_texture", "emissiveMap_texture", "specularMap_texture"})
                bank.setTexture(fx, String::copyFrom(t), tex);
            bank.setShaderTechnique(fx, "Crappy"_s);
            bank.BeginShader("ff.fx"_s);
            bank.BeginPass("ff.fx"_s, 0);
            // The byte offset of the current mesh's slice. It restarts at 0 each frame and grows
            // by each mesh's record bytes, so within a frame no two meshes lock the same range, as
            // a NoOverwrite lock asks.
            size_t offset = 0;
            for (size_t m = 0; m < 10; ++m) {
                const std::vector<TransformComponent*>& list = byMesh[m];
                const GraphicsSystem2::MeshData mesh = g->getMeshData(meshes[m]).value;
                const size_t bytes = list.size() * sizeof(DefaultInstanceVertex);
                auto* out = static_cast<DefaultInstanceVertex*>(
                    device->lock(instances, offset, bytes, gfx::Device::Lock::NoOverwrite, &hr));
                // Each record gets rows 0 to 2 of the world matrix (four floats each) and of the
                // inverse-transpose (three floats each); ++out moves on to the next record.
                for (TransformComponent* t : list) {
                    const Matrix4 w = t->getTransformationMatrix(TC::USE_OFFSET);
                    const Matrix4 nm = t->getTransformationMatrix(TC::TRANSPOSE | TC::INVERT);
                    for (int row = 0; row < 3; ++row) {
                        std::memcpy(out->modelMatrix[row], w[row], 16);
                        std::memcpy(out->normalMatrix[row], nm[row], 12);
                    }
                    ++out;
                }
                device->unlock(instances);
                // Stream 0 carries the mesh's vertices and stream 1 this mesh's slice of the
                // instance buffer. The draw runs once per model in the list.
                device->setLayout(layout);
                device->setStream(0, mesh.vertices, 0, sizeof(DefaultMeshVertex));
                device->setStream(1, instances, offset, sizeof(DefaultInstanceVertex));
                device->setIndices(mesh.indices);
                device->drawIndexed(gfx::Prim::Triangles, int(mesh.meshHeader.vertCount), mesh.meshHeader.primCount,
                                    int(list.size()));
                offset += bytes;
            }
            bank.EndPass("ff.fx"_s);
            bank.EndShader("ff.fx"_s);
        }
        device->finish();
        anchorDraws += device->drawCallCount() - first;
        anchorFrames += n;
    };
    // The counters below come from the tallies the two lambdas keep, not from the timings.
    bench_pair::runInterleaved(state, ours, anchor, 1, 1.5);
    device->release(instances);
    // Draws per frame for each side, or 0 if a side ran no frames.
    state.counters["ours_draws"] = oursFrames ? double(oursDraws) / double(oursFrames) : 0.0;
    state.counters["anchor_draws"] = anchorFrames ? double(anchorDraws) / double(anchorFrames) : 0.0;
    // Cross-multiplying compares the per-frame averages without dividing. For 50 draws over 5
    // frames against 40 over 4, 50 * 4 equals 40 * 5, so the check passes.
    if (oursDraws * uint64_t(anchorFrames) != anchorDraws * uint64_t(oursFrames))
        state.SkipWithError("the two sides did not draw the same batches every frame");
}
BENCHMARK(BM_FrameSubmission)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(60);

// Times the scene graph's collection of visible components through the grid against a scan of
// every object's position. The footprint covers the argument's percentage of the map.
void BM_CullingByVisibleFraction(benchmark::State& state) {
    const double fraction = double(state.range(0)) / 100.0;
    Renderer r;
    if (!r.graph()) {
        state.SkipWithError("no scene graph");
        return;
    }
    const float extent = 200.0f;
    // Extent 200 with cells of 2.
    const Handle<MapRootEntity> map = r.map(extent, 2.0f);
    std::vector<std::pair<Vec4, Handle<GraphicsComponent2>>> all;
    for (int i = 0; i < 10000; ++i) {
        Handle<Entity> e = r.entity("M", unchecked_handle_cast<Object>(map));
        TransformComponent* t = e.lookup()->addComponent<TransformComponent>("transform"_s).lookup().get();
        // 100 by 100 objects spaced 2 apart from -99 to 99 on x and z: i = 0 sits at (-99, -99)
        // and i = 9999 at (99, 99).
        const Vec4 p(-99.0f + 198.0f * float(i % 100) / 99.0f, 0.5f, -99.0f + 198.0f * float(i / 100) / 99.0f, 1);
        t->setPosition(p);
        ModelGraphicsComponent2* m = e.lookup()->addComponent<ModelGraphicsComponent2>("graphics2"_s).lookup().get();
        m->setLayer(SceneGraph::WORLD);
        BoundingVolume* v = e.lookup()->addComponent<BoundingVolume>("boundingVolume"_s).lookup().get();
        v->setVolumeType(BV_BOX);
        v->setHitBox(Vec4(0.5f, 0.5f, 0.5f, 0));
        v->doFrame();
        // Positions and component handles are kept for the anchor's scan.
        all.emplace_back(p, unchecked_handle_cast<GraphicsComponent2>(m->getTypedHandle()));
    }
    // A square footprint of the asked fraction of the map, from its corner.
    const float side = extent * float(std::sqrt(fraction));
    const float x0 = -extent / 2, z0 = -extent / 2, x1 = x0 + side, z1 = z0 + side;
    // The footprint is given as two triangles at y = 0 in the x-z plane.
    const std::vector<Vec4> triangles = {Vec4(x0, 0, z0, 1), Vec4(x0, 0, z1, 1), Vec4(x1, 0, z1, 1),
                                         Vec4(x0, 0, z0, 1), Vec4(x1, 0, z1, 1), Vec4(x1, 0, z0, 1)};
    // A single list shared by both sides and cleared at the start of each pass.
    SceneGraph::LayerComponentList seen;
    size_t found = 0, brute = 0;
    auto ours = [&](int64_t n) {
        for (int64_t k = 0; k < n; ++k) {
            seen.clear();
            // Each call gets a fresh request handle.
            r.graph()->collectVisibleObjectsInMap(map, triangles, seen, getNextRequestHandle(), SceneGraph::WORLD);
            found = seen.size();
        }
    };
    auto anchor = [&](int64_t n) {
        for (int64_t k = 0; k < n; ++k) {
            seen.clear();
            // Tests only each object's position, not its box, and keeps those whose component is
            // still live and visible.
            for (const auto& [p, c] : all)
                if (p.x >= x0 && p.x <= x1 && p.z >= z0 && p.z <= z1)
                    if (const GraphicsComponent2* g = c.lookup().get(); g && g->getVisible())
                        seen.push_back(c);
            brute = seen.size();
        }
    };
    bench_pair::runInterleaved(state, ours, anchor, 4, 1.0);
    // The last count from each side is reported so the two can be compared.
    state.counters["visible"] = double(found);
    state.counters["visible_brute"] = double(brute);
}
BENCHMARK(BM_CullingByVisibleFraction)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond)->Iterations(100);

// Times a whole engine frame of the empty level at 1280 by 720 against clearing the same targets
// and presenting. Both are measured on the wall clock with the device waited for.
void BM_EmptyLevelFrameVsClearAndPresent(benchmark::State& state) {
    Renderer r(1280, 720);
    GraphicsSystem2* g = r.graphics;
    if (!g || !g->getDevice()) {
        state.SkipWithError("no graphics device");
        return;
    }
    gfx::Device* device = g->getDevice();
    r.camera(Vec4(0, 1, -5, 1));
    GraphicsManager2* manager = r.manager.lookup().get();
    const float black[4] = {0, 0, 0, 0};
    using clock = std::chrono::steady_clock;
    double ours = 0, anchor = 0;
    for (auto _ : state) {
        auto t0 = clock::now();
        // Our side runs begin, the manager's frame, end and present, then a finish so the GPU's
        // work is included in the time.
        g->beginFrame();
        manager->doFrame();
        g->endFrame();
        g->present();
        device->finish();
        auto t1 = clock::now();
        // The anchor clears the screen's colour, depth and stencil, then the three GBuffer colour
        // targets with their depth, then the LBuffer's colour only, and presents.
        g->useRenderTargets("screen"_s);
        g->useDepthTarget("screen"_s);
        device->clear(gfx::ClearColor | gfx::ClearDepth | gfx::ClearStencil, black, 1.0f, 0);
        g->useRenderTargets("GBuffer1"_s, "GBuffer2"_s, "GBuffer3"_s);
        g->useDepthTarget("GBuffer"_s);
        device->clear(gfx::ClearColor | gfx::ClearDepth, black, 1.0f, 0);
        g->useRenderTargets("LBuffer"_s);
        device->clear(gfx::ClearColor, black, 1.0f, 0);
        device->present();
        device->finish();
        auto t2 = clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        anchor += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ours_ms"] = 1000.0 * ours / double(state.iterations());
    state.counters["anchor_ms"] = 1000.0 * anchor / double(state.iterations());
    // A zero anchor time gives a ratio of 0 instead of a division by zero.
    state.counters["ratio"] = anchor > 0 ? ours / anchor : 0;
}
// 50 iterations, each running both sides once.
BENCHMARK(BM_EmptyLevelFrameVsClearAndPresent)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
