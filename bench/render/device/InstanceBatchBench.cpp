// 10,000 instances of one mesh: the renderer's instance buffer and batch path
// (a record written per instance into the locked ring, renderBatch) against a
// plain OpenGL loop of ours drawing the same instances with one instanced
// draw from a buffer it fills in one copy. Both run interleaved on the same
// device, program, mesh and target; each iteration waits for the draw to
// finish. The counter "ratio" is ours / anchor.

#include "core/io/AssetSystem.h"
#include "core/system/SystemSystem.h"
#include "core/window/WindowSystem2.h"
#include "platform/gl/GfxDevice.h"
#include "platform/gl/GfxEffect.h"
#include "render/device/GraphicsSystem2.h"
#include "render/model/DynamicMeshAsset.h"
#include "render/model/DynamicMeshAssetLoader.h"
#include "support/SourceTree.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// Instance count shared by both sides. record() lays instances out on a 100 by 100 grid, so with
// 10,000 the rows i / 100 run 0 to 99 and the grid is exactly filled.
constexpr int kInstances = 10000;

// Brings the engine's systems up for one benchmark run and takes them down again when it goes out
// of scope.
struct Renderer {
    Renderer() {
        // The last argument 0 keeps any value already set in the environment, so a run can still
        // choose another video driver or headless setting.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("KIVRA_HEADLESS", "1", 0);
        // The working directory is saved and moved to the source tree's bin directory before
        // bootstrap, so paths the systems open relative to it resolve there. The destructor
        // restores it.
        previous = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(gameTreeRoot()) / "bin");
        SystemSystem::bootstrap();
        // This may be null when no graphics system came up; the benchmark checks it before any
        // use.
        graphics = getSystemDeref<GraphicsSystem2>();
    }
    ~Renderer() {
        // Shutdown comes first and the working directory is restored last, the reverse of the
        // constructor's order.
        SystemSystem::shutdown();
        std::filesystem::current_path(previous);
    }
    std::filesystem::path previous;
    GraphicsSystem2* graphics = nullptr;
};

// A mesh vertex at (x, y, 0) with its normal along -z; every other field is zeroed by
// value-initialisation.
DefaultMeshVertex vertex(float x, float y) {
    DefaultMeshVertex v{};
    v.position[0] = x;
    v.position[1] = y;
    v.normal[2] = -1;
    return v;
}

// Instance record i has a uniform 0.01 scale, a translation in column 3 of the first two rows and
// an identity normal matrix. For i = 250, column 50 gives x = -1 + 2 * 50 / 100 = 0 and row 2
// gives y = 1 - 2 * 2 / 100 = 0.96.
DefaultInstanceVertex record(int i) {
    DefaultInstanceVertex r{};
    const float s = 0.01f;
    r.modelMatrix[0][0] = r.modelMatrix[1][1] = r.modelMatrix[2][2] = s;
    r.modelMatrix[0][3] = -1.0f + 2.0f * float(i % 100) / 100.0f;
    r.modelMatrix[1][3] = 1.0f - 2.0f * float(i / 100) / 100.0f;
    r.normalMatrix[0][0] = r.normalMatrix[1][1] = r.normalMatrix[2][2] = 1;
    return r;
}

// Each iteration times the renderer side and then the anchor side on the steady clock. Each side
// ends in a device finish, so its time includes the GPU completing the draws.
void BM_InstancedBatchVsPlainInstancedDraw(benchmark::State& state) {
    Renderer r;
    GraphicsSystem2* g = r.graphics;
    if (!g || !g->getDevice()) {
        state.SkipWithError("no graphics device");
        return;
    }
    gfx::Device* device = g->getDevice();
    // A dynamic mesh asset whose data is set directly on the next line: the quad from (0, 0) to
    // (1, -1), drawn as two triangles from six indices.
    Handle<MeshAsset> mesh = checked_handle_cast<MeshAsset>(getSystemDeref<AssetSystem>()->startLoad(
        ReflectorPtr(DynamicMeshAssetLoader::staticType), AssetSystem::dynamicAssetName(), ReflectorPtr(), 0));
    mesh.lookup()->setMeshData({vertex(0, 0), vertex(1, 0), vertex(1, -1), vertex(0, -1)}, {0, 1, 2, 0, 2, 3});
    GraphicsSystem2::BatchRenderParams params;
    params.instanceType = MVT_DEFAULT_INSTANCE;
    params.mesh = mesh;
    // The batch's "Default" shader slot uses ff.fx with the Crappy technique, the same program the
    // anchor draws with.
    params.shaders["Default"_s] = GraphicsSystem2::ShaderID("ff.fx"_s, "Crappy"_s);
    ShaderBank& bank = g->getShaderBank();
    const Matrix4 identity;
    // Identity view, inverse-transpose and projection matrices leave the instance positions as
    // record() placed them.
    for (const char* name : {"worldToView", "worldToViewInverseTranspose", "viewToProjection"})
        bank.setVariable("ff.fx"_s, String::copyFrom(name), identity);
    bank.setShaderTechnique("ff.fx"_s, "Crappy"_s);
    // Both sides draw into GBuffer1 with no depth target; this is set once, before the loop.
    g->useRenderTargets("GBuffer1"_s);
    g->useDepthTarget(String());

    // The records are built once, outside the timed loop, and both sides copy from this same array
    // on each iteration.
    std::vector<DefaultInstanceVertex> records;
    for (int i = 0; i < kInstances; ++i)
        records.push_back(record(i));
    const GraphicsSystem2::MeshData meshData = g->getMeshData(mesh).value;

    // The anchor's own buffers and attribute setup (same program, via the bank).
    GLuint instances = 0;
    glGenBuffers(1, &instances);
    glBindBuffer(GL_ARRAY_BUFFER, instances);
    // This allocates storage only, with no data; the anchor fills it on each iteration by mapping
    // it.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(records.size() * sizeof(DefaultInstanceVertex)), nullptr, GL_DYNAMIC_DRAW);

    using clock = std::chrono::steady_clock;
    double ours = 0, anchor = 0;
    for (auto _ : state) {
        auto t0 = clock::now();
        {
            // The renderer's path locks room for kInstances records, copies them one at a time,
            // unlocks, and then issues one renderBatch per pass of the effect.
            ErrorReturn<void*> locked = g->lockInstanceBuffer(MVT_DEFAULT_INSTANCE, kInstances);
            auto* out = static_cast<DefaultInstanceVertex*>(locked.value);
            for (int i = 0; i < kInstances; ++i)
                std::memcpy(&out[i], &records[size_t(i)], sizeof(DefaultInstanceVertex));
            g->unlockInstanceBuffer();
            // BeginShader returns the effect's pass count. The anchor draws pass 0 only.
            const unsigned passes = bank.BeginShader("ff.fx"_s);
            for (unsigned p = 0; p < passes; ++p)
                g->renderBatch(params, "Default"_s, p, MVT_DEFAULT_INSTANCE, kInstances);
            bank.EndShader("ff.fx"_s);
            device->finish();
        }
        auto t1 = clock::now();
        {
            bank.BeginShader("ff.fx"_s);
            bank.BeginPass("ff.fx"_s, 0);
            glBindBuffer(GL_ARRAY_BUFFER, instances);
            // Invalidating the whole buffer on map lets the driver discard the previous
            // iteration's contents instead of preserving them. The records then go in with a
            // single memcpy.
            void* p = glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(records.size() * sizeof(DefaultInstanceVertex)),
                                       GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
            std::memcpy(p, records.data(), records.size() * sizeof(DefaultInstanceVertex));
            glUnmapBuffer(GL_ARRAY_BUFFER);
            // Mesh attributes come from the renderer's mesh buffers; nothing else is shared.
            GLint vbo = 0;
            glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &vbo);
            // The attribute pointers refer to the buffer bound to GL_ARRAY_BUFFER, which is the
            // instance buffer bound above. Model matrix rows go to attributes 5 to 7 as four
            // floats at offsets 0, 16 and 32. Normal matrix rows go to attributes 8 to 10 as three
            // floats at offsets 48, 60 and 72. A divisor of 1 advances them once per instance.
            for (int row = 0; row < 3; ++row) {
                glVertexAttribPointer(GLuint(5 + row), 4, GL_FLOAT, GL_FALSE, sizeof(DefaultInstanceVertex),
                                      reinterpret_cast<void*>(size_t(16 * row)));
                glVertexAttribDivisor(GLuint(5 + row), 1);
                glVertexAttribPointer(GLuint(8 + row), 3, GL_FLOAT, GL_FALSE, sizeof(DefaultInstanceVertex),
                                      reinterpret_cast<void*>(size_t(48 + 12 * row)));
                glVertexAttribDivisor(GLuint(8 + row), 1);
            }
            // The six indices are the quad's two triangles, read from offset 0 of the bound
            // element buffer and drawn once per instance.
            glDrawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr, kInstances);
            bank.EndPass("ff.fx"_s);
            bank.EndShader("ff.fx"_s);
            device->finish();
        }
        auto t2 = clock::now();
        // Seconds are accumulated per side; the counters below divide by the iteration count to
        // give mean milliseconds.
        ours += std::chrono::duration<double>(t1 - t0).count();
        anchor += std::chrono::duration<double>(t2 - t1).count();
    }
    (void)meshData;
    glDeleteBuffers(1, &instances);
    state.counters["ours_ms"] = 1000.0 * ours / double(state.iterations());
    state.counters["anchor_ms"] = 1000.0 * anchor / double(state.iterations());
    // A zero anchor time reports a ratio of 0 rather than dividing by zero.
    state.counters["ratio"] = anchor > 0 ? ours / anchor : 0;
}
// A fixed 200 iterations, each running both sides once.
BENCHMARK(BM_InstancedBatchVsPlainInstancedDraw)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
