/*
 * Collects the drawn components of a level's scene by layer, culls the WORLD, LIGHT and DECAL
 * layers against a camera's frustum through each map's partitioning grid, and draws what remains
 * as batches. render binds and clears the targets first, gathers the components (the whole layer
 * list, or the culled set), and hands them to sortListIntoBatchesAndRender. That sorts them by
 * class and the class's own order, cuts runs of equal components and passes each run to drawRun.
 * drawRun runs the lead's pre-render step, sets camera and shader constants through applyParams,
 * fills the instance buffer and runs the technique's passes. State shared between calls includes
 * the per-request marks on culling records, the reused run list, the `drawn` room and the set of
 * maps already reported without a grid.
 */
#include "render/scene/SceneGraph.h"

#include "core/base/Assertions.h"
#include "core/base/FormatText.h"
#include "core/base/Hints.h"
#include "core/base/Logger.h"
#include "core/base/ReportSite.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/MapRootEntity.h"
#include "core/level/TransformComponent.h"
#include "core/profiler/FunctionTimeProfiler.h"
#include "core/system/SystemSystem.h"
#include "core/window/WindowSystem2.h"
#include "platform/gl/GfxDevice.h"
#include "render/device/D3DPerfScopedEvent.h"
#include "render/device/TextureAsset.h"
#include "render/scene/DrawnComponentCache.h"
#include "render/scene/GraphicsComponent2.h"
#include "render/scene/ViewerComponent.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// Where this file's reports say they come from: fixed sites that logs and
// tests know, whatever line the code stands on.
constexpr ReportSite kMapCollectFailed{"SceneGraph", 59};
constexpr ReportSite kDeadComponent{"SceneGraph", 147};
constexpr ReportSite kSecondTargetSet{"SceneGraph", 252};
constexpr ReportSite kLayerOutside{"SceneGraph", 256};
constexpr ReportSite kClearFailed{"SceneGraph", 295};
constexpr ReportSite kUnknownParameter{"SceneGraph", 372};
constexpr ReportSite kViewportFailed{"SceneGraph", 391};
constexpr ReportSite kCameraIncomplete{"SceneGraph", 472};

// Wraps a device result code under the DX_ERROR category, so callers see one error type.
ErrorCode dxError(gfx::Code hr) {
    return ErrorCode(ErrorCode::DX_ERROR, hr);
}

// The window's extent in normalised units, and its size in pixels.
struct WindowExtent {
    // These defaults stand when no window system exists: a 1 by 1 extent in both units.
    float w = 1.0f, h = 1.0f;
    int pixelsW = 1, pixelsH = 1;
};

WindowExtent windowExtent() {
    WindowExtent e;
    if (WindowSystem2* window = getSystemDeref<WindowSystem2>()) {
        e.pixelsW = window->getWidth();
        e.pixelsH = window->getHeight();
        // Converts 100% by 100% of the window into normalised no-wrap units with the window's
        // normalisation factor, giving the full window extent in the units the viewer's frustum
        // and projection code take.
        const WindowCoordinate c = WindowCoordinate(1.0f, 1.0f, WCS_PERCENT, WCS_PERCENT)
                                       .convert(WCS_NORMALIZED_NOWRAP, WCS_NORMALIZED_NOWRAP, float(e.pixelsW),
                                                float(e.pixelsH), window->getNormalizationFactor());
        e.w = c.x;
        e.h = c.y;
    }
    return e;
}

// The batch drawn once per pass of its technique; the first failing pass
// ends the drawing (the effect is ended either way).
ErrorCode drawPasses(GraphicsSystem2& gfxSystem, const GraphicsSystem2::BatchRenderParams& batch,
                     const String& shaderSet, const GraphicsSystem2::ShaderID& shader, MeshVertexType instanceType,
                     int instanceCount) {
    ShaderBank& bank = gfxSystem.getShaderBank();
    // A technique that cannot be set returns before BeginShader, so no EndShader is owed.
    ErrorCode ec = bank.setShaderTechnique(shader.effect, shader.technique);
    if (!ec.succeeded())
        return ec;
    // With zero passes the loop draws nothing and the result is success.
    const unsigned passes = bank.BeginShader(shader.effect);
    for (unsigned pass = 0; pass < passes; ++pass) {
        ec = gfxSystem.renderBatch(batch, shaderSet, pass, instanceType, instanceCount);
        if (!ec.succeeded())
            break;
    }
    bank.EndShader(shader.effect);
    // The effect has been ended on both paths; only the failing pass's code is passed on.
    return ec.succeeded() ? ErrorCode(ErrorCode::SUCCESS) : ec;
}

// The camera's "viewer", or null.
ViewerComponent* viewerOf(const Handle<Entity>& camera) {
    // Null when the camera entity is gone or has no "viewer" component.
    const Entity* e = camera.lookup().get();
    return e ? e->getComponentAs<ViewerComponent>("viewer"_s).lookup().get() : nullptr;
}

// A resolved component with its class record's address, read once: the sort
// compares each component many times, and the record is a virtual call and
// a counted reference away.
struct Ordered {
    uintptr_t type;
    GraphicsComponent2* component;
};

Ordered ordered(GraphicsComponent2* c) {
    // The record's address only groups components of one class; the order between classes is
    // arbitrary but fixed for as long as the records live.
    return Ordered{reinterpret_cast<uintptr_t>(c->getType().get()), c};
}

// Batch order over resolved components: by class, then as the class compares.
bool batchLess(const Ordered& a, const Ordered& b) {
    // Two components fall into one batch when neither is less than the other in this order.
    if (a.type != b.type)
        return a.type < b.type;
    return a.component->doBatchCompareResolved(*b.component);
}

}  // namespace

SceneGraph::SceneGraph() = default;

SceneGraph::~SceneGraph() = default;

String SceneGraph::layerName(int32_t layer) {
    static const char* const names[] = {"WORLD",  "WORLD_UNCONDITIONAL", "WORLD_DEBUG", "LIGHT",     "POST",
                                        "SCREEN", "SCREEN_DEBUG",        "DECAL",       "NUM_LAYERS"};
    // Indexed by layer value, so the names must follow the enum's order; NUM_LAYERS itself is
    // accepted, while negative or larger values give "<invalid enum value>".
    return layer >= 0 && layer <= NUM_LAYERS ? String::copyFrom(names[layer]) : "<invalid enum value>"_s;
}

const SceneGraph::LayerComponentList& SceneGraph::getLayerList(int32_t layer) const {
    // Out-of-range layers get a shared empty list, so callers can iterate without checking.
    static const LayerComponentList none;
    return isLayer(layer) ? layers[size_t(layer)] : none;
}

void SceneGraph::addComponent(Handle<GraphicsComponent2> component) {
    const GraphicsComponent2* c = component.lookup().get();
    // A dead handle or a layer outside the layers is ignored. There is no duplicate check, so
    // adding twice lists the component twice.
    if (!c || !isLayer(c->getLayer()))
        return;
    layers[size_t(c->getLayer())].push_back(component);
}

void SceneGraph::removeComponent(Handle<GraphicsComponent2> component) {
    // The search uses the layer the component reports now. A dead handle cannot be resolved, so it
    // is not removed here.
    if (const GraphicsComponent2* c = component.lookup().get())
        removeComponentFromLayer(component, c->getLayer());
}

void SceneGraph::removeComponentFromLayer(Handle<GraphicsComponent2> component, int32_t layer) {
    if (!isLayer(layer))
        return;
    LayerComponentList& list = layers[size_t(layer)];
    // Erase-remove drops every copy of the handle from that layer.
    list.erase(std::remove(list.begin(), list.end(), component), list.end());
}

// ---- culling ---------------------------------------------------------------------------

std::vector<Vec4> SceneGraph::calcFrustumHullTriangles(Handle<Entity> viewer) {
    ViewerComponent* v = viewerOf(viewer);
    // Without a viewer the hull is empty, so the culled layers collect nothing.
    if (!v)
        return {};
    const WindowExtent extent = windowExtent();
    // The hull comes back as consecutive triples of points, one triangle each.
    return v->calcFrustumHullTriangles(extent.w, extent.h);
}

std::vector<Vec4> SceneGraph::calcFrustumPoints(Handle<Entity> viewer) {
    ViewerComponent* v = viewerOf(viewer);
    if (!v)
        return {};
    const WindowExtent extent = windowExtent();
    return v->calcFrustumPoints(extent.w, extent.h);
}

std::vector<Vec4> SceneGraph::calcFarFrustumPoints(Handle<Entity> viewer) {
    ViewerComponent* v = viewerOf(viewer);
    if (!v)
        return {};
    const WindowExtent extent = windowExtent();
    return v->calcFarFrustumPoints(extent.w, extent.h);
}

namespace {

// The visible components of one cell's volumes on the layer; see
// collectObjectsFromGridVolumeList. Inlined into the walk over the cells.
KV_ALWAYS_INLINE inline void collectFromCell(VolumeList& volumes, RequestHandle request,
                                             SceneGraph::LayerComponentList& objectsToDraw, int32_t layer) {
    for (GridEntry& entry : volumes) {
        GraphicsComponent2* unrecorded = nullptr;
        // recordOf yields the component's culling record, or null; when it is null, `unrecorded`
        // may still name the component.
        GraphicsComponent2::CullingRecord* r = DrawnComponentCache::recordOf(entry, unrecorded);
        if (!r) {
            // No record could be had: the component answers itself.
            if (unrecorded && unrecorded->getLastRequest() != request && unrecorded->getVisible() &&
                unrecorded->getLayer() == layer) {
                // The unchecked cast relies on every grid entry of a drawn volume holding a
                // GraphicsComponent2.
                objectsToDraw.push_back(unchecked_handle_cast<GraphicsComponent2>(entry.kept));
                unrecorded->setLastRequest(request);
            }
            continue;
        }
        // A volume over several cells, or several volumes of one entity, meet
        // the component more than once: its mark lets it in once. Only a
        // collected component is marked, so an invisible one or one of
        // another layer keeps its mark.
        if (r->lastRequest != request && r->drawnLayer == layer) {
            objectsToDraw.push_back(unchecked_handle_cast<GraphicsComponent2>(entry.kept));
            r->lastRequest = request;
        }
    }
}

}  // namespace

ErrorCode SceneGraph::collectVisibleObjectsInMap(Handle<MapRootEntity> map, const std::vector<Vec4>& triangles,
                                                 LayerComponentList& objectsToDraw, RequestHandle request,
                                                 int32_t layer) {
    FunctionTimeProfiler scope("SceneGraph::collectVisibleObjectsInMap"_s, String());
    // The grid is looked up below each map root by this relative path.
    static const String gridPath = ".MapData_partitioningGrid/partitioning"_s;
    const MapRootEntity* root = map.lookup().get();
    PartitioningGrid* grid =
        root ? checked_handle_cast<PartitioningGrid>(root->getDescendantByPath(gridPath)).lookup().get() : nullptr;
    if (!grid) {
        // Nothing of such a map can be found in view; the frame goes on with
        // the other maps, and the map is named once rather than every pass.
        if (root && std::find(mapsWithoutGrid.begin(), mapsWithoutGrid.end(), map.getId()) == mapsWithoutGrid.end()) {
            mapsWithoutGrid.push_back(map.getId());
            KV_LOG(Logger_::I_ERROR, formatText("The map \"%s\" has no partitioning grid (\"%s\"): nothing of it is "
                                                "drawn on the culled layers.",
                                                root->getName(), gridPath));
        }
        // Success, so render carries on with the other maps instead of failing the pass.
        return ErrorCode(ErrorCode::SUCCESS);
    }
    // The cells come as runs of neighbouring cells of a row, walked in place;
    // the run list is kept from call to call: its room is reused.
    GridCellRunList& runs = runScratch;
    // clear keeps the capacity of the earlier calls.
    runs.clear();
    {
        FunctionTimeProfiler rasterize("SceneGraph::collectVisibleObjectsInMap"_s, "rasterize"_s);
        // Triangles are read in triples, and a leftover one or two points are ignored: with 10
        // points, i takes 0, 3 and 6, giving three triangles, and point 9 is unused.
        for (size_t i = 0; i + 2 < triangles.size(); i += 3)
            grid->rasterizeTriangleRuns(triangles[i], triangles[i + 1], triangles[i + 2], runs, request);
    }
    {
        FunctionTimeProfiler collection("SceneGraph::collectVisibleObjectsInMap"_s, "collection"_s);
        for (const GridCellRun& run : runs) {
            // Each run covers cells x0 through x1 of row z, both ends included.
            VolumeList* row = grid->getGridRow(unsigned(run.z));
            for (int x = run.x0; x <= run.x1; ++x)
                collectFromCell(row[x], request, objectsToDraw, layer);
        }
    }
    return ErrorCode(ErrorCode::SUCCESS);
}

void SceneGraph::collectObjectsFromGridVolumeList(VolumeList& volumes, RequestHandle request,
                                                  LayerComponentList& objectsToDraw, int32_t layer) {
    // The same per-cell collection, as an entry point callable from outside the cell walk.
    collectFromCell(volumes, request, objectsToDraw, layer);
}

// ---- rendering -------------------------------------------------------------------------

ErrorCode SceneGraph::render(const GraphicsSystem2::SceneRenderParams& params) {
    // layerName copes with an invalid layer, so the marker is built before the check.
    D3DPerfScopedEvent marker("SceneGraph::render "_s + layerName(params.layer));
    if (!isLayer(params.layer)) {
        KV_REPORT_AT(AM_VERIFY, kLayerOutside, "A scene layer outside the layers was asked to render.");
        return ErrorCode(ErrorCode::OUT_OF_BOUNDS);
    }
    // Targets are bound and cleared before anything is collected, so a layer that draws nothing
    // still leaves cleared targets.
    const ErrorCode cleared = clearBuffers(params);
    if (!cleared.succeeded())
        return cleared;
    // Only these three layers are culled. Every other layer draws its whole stored list, which the
    // sort reorders in place.
    if (params.layer != WORLD && params.layer != LIGHT && params.layer != DECAL)
        return sortListIntoBatchesAndRender(layers[size_t(params.layer)], params);

    LayerComponentList objectsToDraw;
    // Without an ancestor Coordinator there are no maps: the targets stay cleared and nothing is
    // drawn.
    const Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    if (!level)
        return ErrorCode(ErrorCode::SUCCESS);
    // A fresh request per call, so marks left by earlier collections do not keep components out.
    const RequestHandle request = getNextRequestHandle();
    const std::vector<Vec4> triangles = calcFrustumHullTriangles(params.viewer);
    for (const Handle<Object>& child : level->getChildren()) {
        // Only children that are map roots are searched; other children are skipped.
        const Handle<MapRootEntity> map = checked_handle_cast<MapRootEntity>(child);
        if (!map.lookup())
            continue;
        const ErrorCode ec = collectVisibleObjectsInMap(map, triangles, objectsToDraw, request, params.layer);
        if (!ec.succeeded()) {
            KV_REPORT_AT(AM_ASSERT, kMapCollectFailed, ec.getLongErrorString().toCString());
            return ec;
        }
    }
    // The culled set is a local list, so its reordering and dead-entry removal do not touch the
    // layer's stored list.
    return sortListIntoBatchesAndRender(objectsToDraw, params);
}

ErrorCode SceneGraph::sortListIntoBatchesAndRender(LayerComponentList& list,
                                                   const GraphicsSystem2::SceneRenderParams& params) {
    // Dead entries are dropped before sorting (the order needs every entry).
    std::vector<Ordered> sorted;
    sorted.reserve(list.size());
    bool dead = false;
    for (const Handle<GraphicsComponent2>& h : list) {
        if (GraphicsComponent2* c = h.lookup().get())
            sorted.push_back(ordered(c));
        else
            dead = true;
    }
    if (dead) {
        KV_REPORT_AT(AM_VERIFY, kDeadComponent, "Dead component found in rendering layer.");
        // Dead handles leave the list so it has the same length as `sorted`; the loop below writes
        // list[i] by the index into `sorted`.
        list.erase(
            std::remove_if(list.begin(), list.end(), [](const Handle<GraphicsComponent2>& h) { return !h.lookup(); }),
            list.end());
    }
    // std::sort is not stable, so batchLess must be a strict weak order for runs to come out
    // whole.
    std::sort(sorted.begin(), sorted.end(), batchLess);
    std::vector<GraphicsComponent2*> resolved(sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i) {
        resolved[i] = sorted[i].component;
        // The stored list is rewritten in batch order, so the next frame sorts an almost sorted
        // list.
        list[i] = resolved[i]->getTypedHandle();
    }

    size_t start = 0;
    while (start < resolved.size()) {
        size_t end = start + 1;
        // Since the list is sorted, "not less" here means equal: with A, A, B and the two As
        // equal, the runs are [0, 2) and [2, 3).
        while (end < resolved.size() && !batchLess(sorted[start], sorted[end]))
            ++end;
        const ErrorCode ec = drawRun(params, resolved.data() + start, resolved.data() + end);
        // The first failing run ends the layer, and later runs are not drawn.
        if (!ec.succeeded())
            return ec;
        start = end;
    }
    return ErrorCode(ErrorCode::SUCCESS);
}

ErrorCode SceneGraph::renderBatch(const GraphicsSystem2::SceneRenderParams& params, LayerComponentList::iterator first,
                                  LayerComponentList::iterator end) {
    std::vector<GraphicsComponent2*> run;
    // Dead handles are reported and skipped but left in the list.
    for (auto it = first; it != end; ++it) {
        if (GraphicsComponent2* c = it->lookup().get())
            run.push_back(c);
        else
            KV_REPORT_AT(AM_VERIFY, kDeadComponent, "Dead component found in rendering layer.");
    }
    return drawRun(params, run.data(), run.data() + run.size());
}

ErrorCode SceneGraph::drawRun(const GraphicsSystem2::SceneRenderParams& params, GraphicsComponent2* const* first,
                              GraphicsComponent2* const* end) {
    GraphicsSystem2* gfxSystem = GraphicsSystem2::current();
    // Without a graphics system or device, the batch fails with an invalid-call error.
    if (!gfxSystem || !gfxSystem->getDevice())
        return dxError(gfx::kInvalidCall);
    // The "Shadow" shader set draws only components that cast shadows.
    const bool shadowSet = params.shaderSet == "Shadow"_s;
    // A batch's pre-render step may draw a scene of its own (a light draws
    // its shadow map), which comes back here: this batch's members leave the
    // shared room while the batch is being drawn, so the nested draw cannot
    // replace them.
    std::vector<GraphicsComponent2*> members;
    // Takes the shared room's storage, and the room is left empty for any nested draw.
    members.swap(drawn);
    members.clear();
    struct GiveBackRoom {
        std::vector<GraphicsComponent2*>& room;
        std::vector<GraphicsComponent2*>& members;
        ~GiveBackRoom() {
            // Only the larger storage is handed back, so the room keeps the most capacity it has
            // had; its stale contents are cleared at the next use.
            if (members.capacity() > room.capacity())
                room.swap(members);
        }
    } giveBack{drawn, members};
    int total = 0;
    for (auto it = first; it != end; ++it) {
        GraphicsComponent2* c = *it;
        if (!c->getVisible() || (shadowSet && !c->getCastShadows()))
            continue;
        // Components with no instances are left out of the batch and its instance count.
        const int count = c->objectGetInstanceCount();
        if (count <= 0)
            continue;
        members.push_back(c);
        total += count;
    }
    // Every member adds at least one instance, so a zero total means no members, which keeps
    // front() below from being called on an empty list.
    if (total == 0)
        return ErrorCode(ErrorCode::SUCCESS);
    GraphicsComponent2* lead = members.front();
    // The lead's batch parameters stand for the whole run, because its members compare equal in
    // batch order.
    const GraphicsSystem2::BatchRenderParams bp = lead->batchGetParams();
    const auto shader = bp.shaders.find(params.shaderSet);
    if (shader == bp.shaders.end())
        return ErrorCode(ErrorCode::SUCCESS);  // not part of this pass
    ErrorCode ec = lead->batchPreRender();
    if (!ec.succeeded())
        return ec;
    // Applied after the pre-render step, so a nested scene drawn there cannot leave its targets
    // and constants in place for this batch.
    ec = applyParams(params, bp);
    if (!ec.succeeded())
        return ec;
    // A mesh not yet uploaded draws nothing this frame and is not treated as a failure.
    if (!gfxSystem->getMeshData(bp.mesh).code.succeeded())
        return ErrorCode(ErrorCode::SUCCESS);  // not uploaded yet
    gfx::Device* device = gfxSystem->getDevice();
    if (bp.instanceType != MVT_NONE) {
        // Buffer room is locked for `total` records, one per instance over all members.
        const ErrorReturn<void*> memory = gfxSystem->lockInstanceBuffer(bp.instanceType, total);
        if (!memory.code.succeeded())
            return memory.code;
        const size_t recordSize = gfxSystem->getVertexDescription(bp.instanceType).vertexSize;
        // Each objectDraw writes its records through the proxy, which moves `position` on and
        // counts down `instanceCountRemaining`.
        BatchProxy proxy(memory.value, size_t(total), recordSize);
        for (GraphicsComponent2* c : members)
            c->objectDraw(proxy);
        // Records a component did not write draw nothing (zero scale), never
        // what an earlier batch left there.
        if (proxy.instanceCountRemaining > 0)
            std::memset(proxy.position, 0, proxy.instanceCountRemaining * recordSize);
        gfxSystem->unlockInstanceBuffer();
    }
    if (params.layer == LIGHT) {
        const float black[4] = {0, 0, 0, 0};
        // Before each LIGHT batch only the stencil is cleared, to 0; the colour and depth values
        // given have no effect with this flag.
        device->clear(gfx::ClearStencil, black, 0.0f, 0);
    }
    // Non-instanced batches pass MVT_NONE together with the total count.
    return drawPasses(*gfxSystem, bp, params.shaderSet, shader->second, bp.instanceType, total);
}

ErrorCode SceneGraph::setRenderTargets(const GraphicsSystem2::SceneRenderParams& params) {
    GraphicsSystem2* gfxSystem = GraphicsSystem2::current();
    if (!gfxSystem)
        return dxError(gfx::kInvalidCall);
    int slot = 0;
    for (const auto& [target, binding] : params.renderTargetBindings) {
        // Only bindings equal to targetBinding() become colour targets, taken in map order into
        // slots 0 to 3. The other bindings are bound as textures in applyParams.
        if (binding != targetBinding())
            continue;
        if (slot == 4) {
            // A fifth matching binding is reported and skipped, and the later ones too.
            KV_REPORT_AT(AM_VERIFY, kSecondTargetSet, "Only one render target set may be bound as <target>. Ignored.");
            continue;
        }
        const ErrorCode ec = gfxSystem->useRenderTargetAndMipLevel(slot, target, 0);
        if (!ec.succeeded())
            return ec;
        ++slot;
    }
    // The unused slots are bound to no target, so an earlier pass's targets do not stay bound;
    // with two targets, slots 2 and 3 are emptied.
    for (; slot < 4; ++slot) {
        const ErrorCode ec = gfxSystem->useRenderTargetAndMipLevel(slot, String(), 0);
        if (!ec.succeeded())
            return ec;
    }
    return gfxSystem->useDepthTarget(params.depthTarget);
}

ErrorCode SceneGraph::clearBuffers(const GraphicsSystem2::SceneRenderParams& params) {
    ErrorCode ec = setRenderTargets(params);
    if (!ec.succeeded())
        return ec;
    // Clears to black colour, depth 1 and stencil 0, and only the buffers the parameters ask for.
    unsigned flags = 0;
    if (params.clearDepth)
        flags |= gfx::ClearDepth;
    if (params.clearTargets)
        flags |= gfx::ClearColor;
    if (flags) {
        const float black[4] = {0, 0, 0, 0};
        // The graphics system was checked in setRenderTargets; the device is used without a check.
        const gfx::Code hr = GraphicsSystem2::current()->getDevice()->clear(flags, black, 1.0f, 0);
        if (gfx::failed(hr)) {
            ec = dxError(hr);
            KV_REPORT_AT(AM_VERIFY, kClearFailed, ec.getLongErrorString().toCString());
            return ec;
        }
    }
    return ErrorCode(ErrorCode::SUCCESS);
}

Vec4 SceneGraph::viewportPixels(const Vec4& fractions, int windowWidth, int windowHeight) {
    const float W = float(windowWidth);
    const float H = float(windowHeight);
    // Offsets are truncated and sizes rounded up: a 1280 by 720 window with fractions (0.5, 0,
    // 0.333, 1) gives x 640, y 0, w ceil(426.24) = 427, h 720.
    const float x = std::trunc(W * fractions.x);
    const float y = std::trunc(H * fractions.y);
    const float w = std::ceil(W * fractions.z);
    const float h = std::ceil(H * fractions.w);
    return Vec4(x, y, w, h);
}

ErrorCode SceneGraph::applyParams(const GraphicsSystem2::SceneRenderParams& params,
                                  const GraphicsSystem2::BatchRenderParams& batch) {
    GraphicsSystem2* gfxSystem = GraphicsSystem2::current();
    if (!gfxSystem || !gfxSystem->getDevice())
        return dxError(gfx::kInvalidCall);
    const auto shader = batch.shaders.find(params.shaderSet);
    // UNKNOWN_KEY when the batch has no shader for the pass's set; drawRun and renderOneObject
    // check this before calling.
    if (shader == batch.shaders.end())
        return ErrorCode(ErrorCode::UNKNOWN_KEY);
    const String& effect = shader->second.effect;
    ShaderBank& bank = gfxSystem->getShaderBank();

    const Entity* camera = params.viewer.lookup().get();
    ViewerComponent* v = viewerOf(params.viewer);
    TransformComponent* t = camera ? camera->getComponentAs<TransformComponent>("transform"_s).lookup().get() : nullptr;
    if (!v || !t) {
        // A camera lacking either component fails the batch with BAD_HANDLE.
        KV_REPORT_AT(AM_VERIFY, kCameraIncomplete, "A render call's camera has no viewer or no transform.");
        return ErrorCode(ErrorCode::BAD_HANDLE);
    }
    const WindowExtent extent = windowExtent();
    using TC = TransformComponent;
    // The camera's scale is left out of all three matrices, and each is transposed before it is
    // handed to the effect.
    const Matrix4 worldToView =
        t->getTransformationMatrix(TC::INTO_WORLD_SPACE | TC::INVERT | TC::OMIT_SCALE).transpose();
    const Matrix4 viewToWorld = t->getTransformationMatrix(TC::INTO_WORLD_SPACE | TC::OMIT_SCALE).transpose();
    const Matrix4 inverseTranspose =
        t->getTransformationMatrix(TC::INTO_WORLD_SPACE | TC::TRANSPOSE | TC::OMIT_SCALE).transpose();
    const Matrix4 projection = v->getProjectionMatrix(extent.w, extent.h);
    const Vec4 fov = v->getFieldOfViewVector(float(extent.pixelsW), float(extent.pixelsH));
    const float camNear = v->getNearClipDistance();
    const float camFar = v->getFarClipDistance();
    ErrorCode ec;
    // The first failing setVariable stops the chain, and ec holds its code.
    if (!(ec = bank.setVariable(effect, "worldToView"_s, worldToView)).succeeded() ||
        !(ec = bank.setVariable(effect, "viewToWorld"_s, viewToWorld)).succeeded() ||
        !(ec = bank.setVariable(effect, "worldToViewInverseTranspose"_s, inverseTranspose)).succeeded() ||
        !(ec = bank.setVariable(effect, "viewToProjection"_s, projection)).succeeded() ||
        !(ec = bank.setVariable(effect, "camFOV"_s, fov)).succeeded() ||
        !(ec = bank.setVariable(effect, "camNear"_s, camNear)).succeeded() ||
        !(ec = bank.setVariable(effect, "camFar"_s, camFar)).succeeded())
        return ec;
    // Scene constants are set before batch constants, so a batch constant of the same name
    // overrides the scene's.
    for (const auto& [name, value] : params.shaderConstants) {
        ec = std::visit(ShaderConstantVisitor{*gfxSystem, effect, name}, value);
        if (!ec.succeeded())
            return ec;
    }
    for (const auto& [name, value] : batch.shaderConstants) {
        ec = std::visit(ShaderConstantVisitor{*gfxSystem, effect, name}, value);
        if (!ec.succeeded())
            return ec;
    }
    // Targets are bound again here, for batches reached after a pre-render step that drew into
    // other targets.
    ec = setRenderTargets(params);
    if (!ec.succeeded())
        return ec;
    gfx::Effect* fx = bank.getShader(effect);
    for (const auto& [target, binding] : params.renderTargetBindings) {
        // Each non-target binding puts the target's texture into the effect parameter named after
        // the binding plus "_texture".
        if (binding == targetBinding())
            continue;
        const ErrorReturn<gfx::Texture*> tex = gfxSystem->getRenderTargetTexture(target);
        if (!tex.code.succeeded())
            return tex.code;
        const String parameter = binding + "_texture"_s;
        ec = bank.setTexture(fx, parameter, tex.value);
        // An effect without such a parameter is only reported: it does not read that target, and
        // the batch still draws.
        if (ec.getCode() == ErrorCode::UNKNOWN_KEY)
            KV_REPORT_AT(AM_VERIFY, kUnknownParameter,
                         formatText("Unknown shader parameter `%s'.", parameter).toCString());
        else if (!ec.succeeded())
            return ec;
    }
    const Vec4 viewport = viewportPixels(params.viewport, extent.pixelsW, extent.pixelsH);
    // The result of setting "viewportPixels" is not checked.
    bank.setVariable(effect, "viewportPixels"_s, viewport);
    const gfx::Code hr =
        gfxSystem->getDevice()->setViewport(int(viewport.x), int(viewport.y), int(viewport.z), int(viewport.w));
    if (gfx::failed(hr)) {
        ec = dxError(hr);
        KV_REPORT_AT(AM_VERIFY, kViewportFailed, ec.getLongErrorString().toCString());
        return ec;
    }
    return ErrorCode(ErrorCode::SUCCESS);
}

// Draws one non-instanced batch with its own clear and parameters, outside any layer list.
ErrorCode SceneGraph::renderOneObject(const GraphicsSystem2::SceneRenderParams& params,
                                      const GraphicsSystem2::BatchRenderParams& batch) {
    D3DPerfScopedEvent marker("SceneGraph::renderOneObject"_s);
    const auto shader = batch.shaders.find(params.shaderSet);
    if (shader == batch.shaders.end())
        return ErrorCode(ErrorCode::UNKNOWN_KEY);
    ErrorCode ec = clearBuffers(params);
    if (!ec.succeeded())
        return ec;
    ec = applyParams(params, batch);
    if (!ec.succeeded())
        return ec;
    return drawPasses(*GraphicsSystem2::current(), batch, params.shaderSet, shader->second, MVT_NONE, 0);
}

// ---- constants -------------------------------------------------------------------------

ErrorCode ShaderConstantVisitor::operator()(const Handle<TextureAsset>& texture) const {
    ShaderBank& bank = gfxSystem.getShaderBank();
    // A texture the device can use is bound directly.
    const ErrorReturn<gfx::Texture*> tex = gfxSystem.getTexturePtr(texture);
    if (tex.code.succeeded())
        return bank.setTexture(bank.getShader(effect), parameter, tex.value);
    // Not available: drawn with the fallback texture. One that failed (or is
    // no asset at all) is reported once; one still loading is not.
    static std::set<uint32_t> reported;
    const TextureAsset* asset = texture.lookup().get();
    // A texture still loading is not logged, and on each call it is bound as the fallback until it
    // finishes.
    if ((!asset || asset->isFinished()) && reported.insert(texture.getId()).second) {
        KV_LOG(Logger_::I_ERROR,
               formatText("The texture \"%s\" is not available; it is drawn with a plain grey texture.",
                          (asset ? asset->getFileName().toCString() : "(none)")));
    }
    return bank.setTexture(bank.getShader(effect), parameter, gfxSystem.getFallbackTexture());
}
