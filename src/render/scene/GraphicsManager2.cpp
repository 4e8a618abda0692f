/*
 * Drives a level's rendering each frame. The world passes (G-buffer, lights, combine, world debug)
 * run first, then the screen passes, each handing render-target bindings and a layer to the
 * level's scene graph. The manager keeps a camera stack whose top views the world. It also keeps a
 * screen viewer entity, which a Python script makes when the manager joins its level. runPasses
 * stops at the first failing pass, hands a lost device to the graphics system and reports any
 * other error once until a screen frame succeeds. gBufferDrawn tells the combine whether the
 * G-buffer pass drew anything, so an empty world is filled with a clear instead.
 */
#include "render/scene/GraphicsManager2.h"

#include "core/base/Assertions.h"
#include "core/base/Logger.h"
#include "core/base/ReportSite.h"
#include "core/level/AbstractComponent.h"
#include "core/level/Coordinator.h"
#include "core/level/TransformComponent.h"
#include "core/profiler/FunctionTimeProfiler.h"
#include "core/system/GlobalConfigSystem.h"
#include "core/system/SystemSystem.h"
#include "core/time/TimeKeeper.h"
#include "core/time/TimeSystem.h"
#include "core/window/WindowSystem2.h"
#include "platform/gl/GfxDevice.h"
#include "platform/gl/GfxTypes.h"
#include "reflection/python/PythonIntegration.h"
#include "reflection/python/PythonModuleFunctions.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/Reflection.h"
#include "reflection/runtime/Variant.h"
#include "render/device/D3DPerfScopedEvent.h"
#include "render/device/GraphicsSystem2.h"
#include "render/scene/ISanitySource.h"
#include "render/scene/SceneGraph.h"

#include <algorithm>
#include <iterator>

// The allocation category for the scene graphs and components this manager constructs.
AllocationCategory graphicsAllocationCategory;

namespace {

typedef GraphicsSystem2::SceneRenderParams Params;

// The report sites: the frame's own check, each pass's failure (in the
// order the passes run) and each pass's check of the scene graph.
constexpr ReportSite kFrameLostSceneGraph{"GraphicsManager2", 49};
// Indexed by the failing pass's position in runPasses, so each array needs one site per pass of
// its frame: four world passes and two screen passes.
constexpr ReportSite kWorldPassFailed[] = {
    {"GraphicsManager2", 67}, {"GraphicsManager2", 68}, {"GraphicsManager2", 69}, {"GraphicsManager2", 70}};
constexpr ReportSite kScreenPassFailed[] = {{"GraphicsManager2", 71}, {"GraphicsManager2", 72}};
constexpr ReportSite kGBufferLostSceneGraph{"GraphicsManager2", 100};
constexpr ReportSite kLightsLostSceneGraph{"GraphicsManager2", 145};
constexpr ReportSite kCombineLostSceneGraph{"GraphicsManager2", 171};
constexpr ReportSite kWorldDebugLostSceneGraph{"GraphicsManager2", 218};
constexpr ReportSite kScreenLostSceneGraph{"GraphicsManager2", 251};
constexpr ReportSite kScreenDebugLostSceneGraph{"GraphicsManager2", 287};

const char* const kLostSceneGraph = "Lost scene graph object in graphics manager.";

}  // namespace

// The ambient stays 0.2 until onAddToCoordinator reads the configured default; the dissolve starts
// off, with opaque black as its colour.
GraphicsManager2::GraphicsManager2()
    : sceneAmbient(0.2f), dissolveAmount(0.0f), dissolveColor(0.0f, 0.0f, 0.0f, 1.0f), lastReported() {}

GraphicsManager2::~GraphicsManager2() = default;

// ---- cameras ---------------------------------------------------------------------------

Handle<Entity> GraphicsManager2::getCurrentCamera() const {
    // An empty stack gives a null handle; the world passes check the stack themselves and draw
    // nothing then.
    return cameraStack.empty() ? Handle<Entity>() : cameraStack.back();
}

void GraphicsManager2::setCurrentCamera(Handle<Entity> camera) {
    // The first camera goes through pushCamera, so it can also become the renderer's last-frame
    // camera.
    if (cameraStack.empty())
        pushCamera(camera);
    else
        cameraStack.back() = camera;
}

void GraphicsManager2::pushCamera(Handle<Entity> camera) {
    // Fills the renderer's last-frame camera only when none resolves; an existing one is kept
    // until doWorldFrame overwrites it.
    if (GraphicsSystem2* graphics = GraphicsSystem2::current())
        if (!graphics->getLastFrameCamera().lookup())
            graphics->setLastFrameCamera(camera);
    cameraStack.push_back(camera);
}

void GraphicsManager2::popCamera() {
    // The bottom camera is never popped, so once a camera has been pushed the world passes always
    // have a viewer.
    if (cameraStack.size() > 1)
        cameraStack.pop_back();
}

// ---- level -----------------------------------------------------------------------------

void GraphicsManager2::onAddToCoordinator() {
    // Without a config system, the ambient keeps its constructor value of 0.2.
    if (GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>())
        sceneAmbient = config->getDefaultSceneAmbient();
    // The running renderer; a level made without one (tool and physics
    // tests) does not start it.
    if (GraphicsSystem2* graphics = GraphicsSystem2::current())
        sceneGraph = graphics->getNewSceneGraph();
    else
        sceneGraph = construct<SceneGraph>(graphicsAllocationCategory);
    // The script gets the level and the name that the lookup below searches for. Any exception is
    // caught, so the manager still finishes joining its level.
    try {
        callPythonModuleFunction("objects.GameObjects"_s, "ScreenViewer"_s,
                                 {Variant(getParent()), Variant("ScreenViewer"_s)});
    } catch (...) {
        // Without its screen camera the level still runs; the screen passes
        // draw nothing until an entity "ScreenViewer" turns up.
        KV_LOG(Logger_::I_ERROR, "The screen camera could not be made:\n"_s + describeCurrentException());
    }
    // Looked up even after a failed script; an empty handle here is retried on each screen pass by
    // resolveScreenViewer.
    if (const Object* level = getParent().lookup().get())
        screenViewer = checked_handle_cast<Entity>(level->getDescendantByPath("ScreenViewer"_s));
    if (SceneGraph* graph = sceneGraph.lookup().get())
        graph->setParent(getHandle());
}

Handle<AbstractComponent> GraphicsManager2::constructComponent(const ReflectorPtr& type) {
    // Components are built from their reflected type's record in the graphics allocation category.
    return constructThroughRecord(type, graphicsAllocationCategory);
}

// These hooks do nothing: components enter and leave the scene graph themselves in onLoadComplete
// and onMurder.
void GraphicsManager2::addComponentToManager(Handle<AbstractComponent>, Handle<Entity>) {}

void GraphicsManager2::removeComponentFromManager(Handle<AbstractComponent>, Handle<Entity>) {}

void GraphicsManager2::destroyComponent(Handle<AbstractComponent>) {}

float GraphicsManager2::currentInsanity() const {
    // The player is found at the relative path ../Player/player and must implement ISanitySource,
    // else insanity is 0. Sanity 30 gives 1 - 0.3 = 0.7, and sanity 100 gives 0.
    const ISanitySource* player =
        dynamic_cast<const ISanitySource*>(getDescendantByPath("../Player/player"_s).lookup().get());
    return player ? 1.0f - 0.01f * player->getSanity() : 0.0f;
}

float GraphicsManager2::currentTime() const {
    Coordinator* level = checked_handle_cast<Coordinator>(getParent()).lookup().get();
    const TimeSystem* time = getSystemDeref<TimeSystem>();
    const TimeKeeper* master = level ? level->getMasterTimer() : nullptr;
    // No level timer, no time system or zero ticks per second gives 0 instead of a division by
    // zero. For example, 90000 ticks at 60000 per second gives 1.5 seconds, computed in double
    // before narrowing.
    if (!master || !time || time->getTicksPerSecondCache() == 0)
        return 0.0f;
    return float(double(master->getValue()) / double(time->getTicksPerSecondCache()));
}

// ---- the frame -------------------------------------------------------------------------

void GraphicsManager2::doFrame() {
    // The screen passes run only after the world passes succeeded.
    if (doWorldFrame())
        doScreenFrame();
}

bool GraphicsManager2::doWorldFrame() {
    // Cleared first; an early return for a missing or unready device leaves it false.
    worldFailed = false;
    // Checked at the start of every frame: a lost scene graph ends the process here, before any
    // pass runs.
    liveSceneGraph(kFrameLostSceneGraph);
    GraphicsSystem2* graphics = GraphicsSystem2::current();
    if (!graphics || !graphics->deviceIsReady() || !graphics->getDevice())
        return false;
    // The top of the stack becomes the renderer's last-frame camera every frame, replacing what
    // pushCamera set.
    if (!cameraStack.empty())
        graphics->setLastFrameCamera(getCurrentCamera());
    // The order matters: the lights read the G-buffer and the combine reads both; runPasses stops
    // at the first failure.
    static const Pass passes[] = {&GraphicsManager2::generateGBuffer, &GraphicsManager2::drawLights,
                                  &GraphicsManager2::postProcessWorld, &GraphicsManager2::drawWorldDebug};
    worldFailed = !runPasses(passes, std::size(passes), kWorldPassFailed);
    return !worldFailed;
}

void GraphicsManager2::doScreenFrame() {
    // The screen passes of a frame whose world passes failed are not run.
    const bool skip = worldFailed;
    // Consumed whatever its value, so each world failure skips exactly one screen frame.
    worldFailed = false;
    if (skip)
        return;
    GraphicsSystem2* graphics = GraphicsSystem2::current();
    if (!graphics || !graphics->deviceIsReady() || !graphics->getDevice())
        return;
    static const Pass passes[] = {&GraphicsManager2::drawScreen, &GraphicsManager2::drawScreenDebug};
    // Only a fully successful screen frame clears lastReported, so an error that returns after
    // such a frame is reported again.
    if (runPasses(passes, std::size(passes), kScreenPassFailed))
        lastReported = ErrorCode();
}

bool GraphicsManager2::runPasses(const Pass* passes, size_t count, const ReportSite* failureSites) {
    GraphicsSystem2* graphics = GraphicsSystem2::current();
    for (size_t i = 0; i < count; ++i) {
        // Pass is a pointer to a member function returning ErrorCode, called on this manager.
        const ErrorCode ec = (this->*passes[i])();
        if (ec.succeeded())
            continue;
        // A lost device goes to the graphics system and is never reported; the remaining passes
        // are skipped.
        if (ec.getCode() == ErrorCode::DX_ERROR && ec.getHRESULT() == HRESULT(gfx::kDeviceLost)) {
            if (graphics)
                graphics->lostDevice();
            return false;
        }
        // Reported only when the code or HRESULT differs from the last report: errors A, A, A
        // report once, then B reports, then A reports again.
        if (ec.getCode() != lastReported.getCode() || ec.getHRESULT() != lastReported.getHRESULT()) {
            lastReported = ec;
            KV_REPORT_AT(AM_ASSERT, failureSites[i], ec.getLongErrorString().toCString());
        }
        return false;
    }
    return true;
}

SceneGraph& GraphicsManager2::liveSceneGraph(const ReportSite& site) const {
    SceneGraph* graph = sceneGraph.lookup().get();
    // A missing graph is a critical assertion that ends the process, so callers use the reference
    // unchecked.
    if (!graph) [[unlikely]] {
        KV_REPORT_AT(AM_CRITICAL_ASSERT, site, kLostSceneGraph);
        Assertions::endProcess();
    }
    return *graph;
}

ErrorCode GraphicsManager2::depthPrepass() {
    D3DPerfScopedEvent marker("Depth Prepass"_s);
    return ErrorCode(ErrorCode::SUCCESS);
}

ErrorCode GraphicsManager2::generateGBuffer() {
    // Without a camera the pass succeeds and leaves gBufferDrawn as it was.
    if (cameraStack.empty())
        return ErrorCode(ErrorCode::SUCCESS);
    D3DPerfScopedEvent marker("G-Buffer Generation"_s);
    SceneGraph& graph = liveSceneGraph(kGBufferLostSceneGraph);
    GraphicsSystem2* graphics = GraphicsSystem2::current();
    // Draw calls are counted before and after to tell whether anything reached the G-buffer;
    // without a device the count is 0 and gBufferDrawn stays true.
    const uint64_t drawsBefore = graphics && graphics->getDevice() ? graphics->getDevice()->drawCallCount() : 0;
    gBufferDrawn = true;
    Params p;
    p.viewer = getCurrentCamera();
    const String& target = SceneGraph::targetBinding();
    // For the world layers, all three G-buffer names are bound to the scene graph's target
    // binding.
    p.renderTargetBindings = {{"GBuffer1"_s, target}, {"GBuffer2"_s, target}, {"GBuffer3"_s, target}};
    p.depthTarget = "GBuffer"_s;
    p.layer = SceneGraph::WORLD_UNCONDITIONAL;
    // The first layer clears the targets and depth; the following layers draw over it.
    p.clearTargets = true;
    p.clearDepth = true;
    ErrorCode ec = graph.render(p);
    if (!ec.succeeded())
        return ec;
    p.layer = SceneGraph::WORLD;
    p.clearTargets = false;
    p.clearDepth = false;
    ec = graph.render(p);
    if (!ec.succeeded())
        return ec;
    p.layer = SceneGraph::DECAL;
    // Decals keep GBuffer1 on the target binding but bind GBuffer2 and GBuffer3 by their own
    // names.
    p.renderTargetBindings = {{"GBuffer1"_s, target}, {"GBuffer2"_s, "GBuffer2"_s}, {"GBuffer3"_s, "GBuffer3"_s}};
    ec = graph.render(p);
    if (graphics && graphics->getDevice())
        gBufferDrawn = graphics->getDevice()->drawCallCount() != drawsBefore;
    return ec;
}

ErrorCode GraphicsManager2::drawLights() {
    if (cameraStack.empty())
        return ErrorCode(ErrorCode::SUCCESS);
    D3DPerfScopedEvent marker("Lighting"_s);
    FunctionTimeProfiler scope("GraphicsManager2::drawLights"_s, "Lighting"_s);
    SceneGraph& graph = liveSceneGraph(kLightsLostSceneGraph);
    Params p;
    p.viewer = getCurrentCamera();
    // Lights read the three G-buffers and the shadow map and write LBuffer through the target
    // binding, with the targets cleared and the G-buffer's depth.
    p.renderTargetBindings = {{"GBuffer1"_s, "GBuffer1"_s},
                              {"GBuffer2"_s, "GBuffer2"_s},
                              {"GBuffer3"_s, "GBuffer3"_s},
                              {"ShadowMap"_s, "ShadowMap"_s},
                              {"LBuffer"_s, SceneGraph::targetBinding()}};
    p.depthTarget = "GBuffer"_s;
    p.layer = SceneGraph::LIGHT;
    p.clearTargets = true;
    return graph.render(p);
}

ErrorCode GraphicsManager2::postProcessWorld() {
    if (cameraStack.empty())
        return ErrorCode(ErrorCode::SUCCESS);
    D3DPerfScopedEvent marker("Post-Processing (World)"_s);
    SceneGraph& graph = liveSceneGraph(kCombineLostSceneGraph);
    D3DPerfScopedEvent combine("Combine"_s);
    // Taken once: a combine called on its own composes what the G-buffer holds.
    const bool worldDrawn = gBufferDrawn;
    gBufferDrawn = true;
    // Nothing was drawn into the G-buffer, so a single clear replaces the combine.
    if (!worldDrawn)
        return fillScreenWithoutWorld();
    Params p;
    p.viewer = getCurrentCamera();
    p.renderTargetBindings = {{"GBuffer1"_s, "GBuffer1"_s},
                              {"GBuffer2"_s, "GBuffer2"_s},
                              {"GBuffer3"_s, "GBuffer3"_s},
                              {"LBuffer"_s, "LBuffer"_s},
                              {"screen"_s, SceneGraph::targetBinding()}};
    p.layer = SceneGraph::POST;
    GraphicsSystem2::BatchRenderParams bp;
    // One full-screen quad with no instance data, drawn with the CombineTest technique of test.fx
    // under the Default shader set.
    bp.instanceType = MVT_NONE;
    if (GraphicsSystem2* graphics = GraphicsSystem2::current())
        bp.mesh = graphics->getFullScreenQuad();
    bp.shaders.emplace("Default"_s, GraphicsSystem2::ShaderID("test.fx"_s, "CombineTest"_s));
    const float a = sceneAmbient;
    // The ambient is scaled per channel: the default 0.2 gives (0.02, 0.02, 0.016, 0.02).
    bp.shaderConstants.emplace("sceneAmbient"_s, Vec4(0.1f * a, 0.1f * a, 0.08f * a, 0.1f * a));
    bp.shaderConstants.emplace("dissolveAmount"_s, dissolveAmount);
    bp.shaderConstants.emplace("dissolveColor"_s, dissolveColor);
    // Time and insanity are read afresh each frame.
    bp.shaderConstants.emplace("time"_s, currentTime());
    bp.shaderConstants.emplace("insanityAmount"_s, currentInsanity());
    return graph.renderOneObject(p, bp);
}

ErrorCode GraphicsManager2::fillScreenWithoutWorld() {
    // With nothing drawn into the G-buffer, the combine's albedo is zero at
    // every pixel, and so is everything it lights: the picture is the
    // dissolve colour by the dissolve amount, a flat colour that a clear
    // writes without shading every pixel of the screen.
    GraphicsSystem2* graphics = GraphicsSystem2::current();
    gfx::Device* device = graphics ? graphics->getDevice() : nullptr;
    // Without a device this returns an invalid-call DX error, which runPasses reports like any
    // other failure.
    if (!device)
        return ErrorCode(ErrorCode::DX_ERROR, gfx::kInvalidCall);
    ErrorCode ec = graphics->useRenderTargets("screen"_s);
    // The empty name unbinds the depth target; only colour is cleared below.
    if (ec.succeeded())
        ec = graphics->useDepthTarget(String());
    if (!ec.succeeded())
        return ec;
    // Dissolve 0.5 with colour (1, 0.4, 0) clears to (0.5, 0.2, 0, 1). Amounts outside 0..1 are
    // clamped, and alpha is always 1.
    const float amount = std::clamp(dissolveAmount, 0.0f, 1.0f);
    const float color[4] = {dissolveColor.x * amount, dissolveColor.y * amount, dissolveColor.z * amount, 1.0f};
    const gfx::Code hr = device->clear(gfx::ClearColor, color, 1.0f, 0);
    // A failing clear code comes back as a DX error, so a lost device reaches runPasses'
    // lost-device branch.
    return gfx::failed(hr) ? ErrorCode(ErrorCode::DX_ERROR, hr) : ErrorCode(ErrorCode::SUCCESS);
}

ErrorCode GraphicsManager2::drawWorldDebug() {
    if (cameraStack.empty())
        return ErrorCode(ErrorCode::SUCCESS);
    D3DPerfScopedEvent marker("World Debug"_s);
    SceneGraph& graph = liveSceneGraph(kWorldDebugLostSceneGraph);
    Params p;
    p.viewer = getCurrentCamera();
    // World debug draws onto the screen's target binding with the G-buffer's depth.
    p.renderTargetBindings = {{"screen"_s, SceneGraph::targetBinding()}};
    p.depthTarget = "GBuffer"_s;
    p.layer = SceneGraph::WORLD_DEBUG;
    return graph.render(p);
}

Entity* GraphicsManager2::resolveScreenViewer() {
    // The kept handle comes first; otherwise the viewer is searched for again under the level on
    // each call until found.
    if (Entity* e = screenViewer.lookup().get())
        return e;
    if (const Object* level = getParent().lookup().get())
        screenViewer = checked_handle_cast<Entity>(level->getDescendantByPath("ScreenViewer"_s));
    return screenViewer.lookup().get();
}

ErrorCode GraphicsManager2::drawScreenLayer(int32_t layer, const char* marker) {
    D3DPerfScopedEvent scope(String::copyFrom(marker));
    Entity* viewer = resolveScreenViewer();
    TransformComponent* t = viewer ? viewer->getComponentAs<TransformComponent>("transform"_s).lookup().get() : nullptr;
    if (!t) {
        // No screen camera (its script failed): nothing on the screen layers.
        static bool warned = false;
        if (!warned)
            KV_LOG(Logger_::I_ERROR, "Lost screen viewer object in graphics manager.");
        warned = true;
        return ErrorCode(ErrorCode::SUCCESS);
    }
    const WindowCoordinate extent = normalizedWindowExtent();
    // Recentred on every pass at half the normalized window extent with z -1: an extent of (1.6,
    // 1) puts it at (0.8, 0.5).
    t->setPosition(Vec4(extent.x * 0.5f, extent.y * 0.5f, -1.0f, 1.0f));
    // The report site names the layer whose pass lost the graph.
    SceneGraph& graph =
        liveSceneGraph(layer == SceneGraph::SCREEN ? kScreenLostSceneGraph : kScreenDebugLostSceneGraph);
    Params p;
    p.viewer = screenViewer;
    p.depthTarget = "screen"_s;
    p.layer = SceneGraph::Layer(layer);
    return graph.render(p);
}

ErrorCode GraphicsManager2::drawScreen() {
    return drawScreenLayer(SceneGraph::SCREEN, "Screen-space");
}

ErrorCode GraphicsManager2::drawScreenDebug() {
    return drawScreenLayer(SceneGraph::SCREEN_DEBUG, "Screen-space Debug");
}
