#pragma once

#include "core/base/ErrorCode.h"
#include "core/base/String.h"
#include "core/math/Random.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "core/object/Object.h"
#include "physics/broadphase/PartitioningGrid.h"
#include "reflection/runtime/EnableReflector.h"
#include "render/device/GraphicsSystem2.h"

#include <array>
#include <cstdint>
#include <vector>

class Entity;
class GraphicsComponent2;
class MapRootEntity;

// Every drawn component of one level, in one list per scene layer, and the
// drawing of one layer at a time: the graphics manager describes each pass of
// its frame with a SceneRenderParams and calls render.
//
// The world, the lights and the decals are culled: instead of its stored list
// the scene graph asks every map of the level which components stand in the
// camera's view, by rasterising the footprint of the view volume into the
// map's partitioning grid. Either list is then sorted by the components'
// batch ordering and cut into runs of equal components, each drawn as one
// batch: one technique, one set of constants, one draw per effect pass.
class SceneGraph : public Object {
    ENABLE_REFLECTOR_AND_DC(SceneGraph)
public:
    enum Layer : int32_t {
        WORLD = 0,                // culled; the G-buffer's second draw
        WORLD_UNCONDITIONAL = 1,  // never culled; the G-buffer's first draw
        WORLD_DEBUG = 2,          // straight into the back buffer
        LIGHT = 3,                // culled; into the light buffer
        POST = 4,                 // nothing is drawn from it
        SCREEN = 5,               // the screen camera, into the back buffer
        SCREEN_DEBUG = 6,
        DECAL = 7,       // culled; into the albedo after the world
        NUM_LAYERS = 8,  // the count; in a component: no layer given
    };
    typedef std::vector<Handle<GraphicsComponent2>> LayerComponentList;
    typedef std::array<LayerComponentList, NUM_LAYERS> LayerList;

    // Appended to the list of its layer (no check for duplicates). A layer
    // outside 0..7 enters nothing.
    void addComponent(Handle<GraphicsComponent2> component);
    // Every entry of the handle, from the list of the component's layer.
    void removeComponent(Handle<GraphicsComponent2> component);
    // Every entry of the handle, from the list of the given layer.
    void removeComponentFromLayer(Handle<GraphicsComponent2> component, int32_t layer);

    // One layer, one pass. Binds and clears the targets first; a failure of
    // any step ends the call with it.
    ErrorCode render(const GraphicsSystem2::SceneRenderParams& params);
    // A batch that belongs to no component (the full-screen combine).
    ErrorCode renderOneObject(const GraphicsSystem2::SceneRenderParams& params,
                              const GraphicsSystem2::BatchRenderParams& batch);

    // The footprint triangles (three points each, on y = 0) of the camera's
    // view volume, at the window's extent in normalised units. Empty for a
    // camera without a viewer.
    std::vector<Vec4> calcFrustumHullTriangles(Handle<Entity> viewer);
    std::vector<Vec4> calcFrustumPoints(Handle<Entity> viewer);
    std::vector<Vec4> calcFarFrustumPoints(Handle<Entity> viewer);
    // The visible components of one map's grid cells under the triangles.
    // A map without its grid collects nothing and is reported (once per map)
    // as an error in the log; the call still succeeds.
    ErrorCode collectVisibleObjectsInMap(Handle<MapRootEntity> map, const std::vector<Vec4>& triangles,
                                         LayerComponentList& objectsToDraw, RequestHandle request, int32_t layer);
    // One cell: each component once per request (a component is marked only
    // when it is collected). Which component draws each volume is answered
    // by the DrawnComponentCache.
    void collectObjectsFromGridVolumeList(VolumeList& volumes, RequestHandle request, LayerComponentList& objectsToDraw,
                                          int32_t layer);
    // Sorts the list by batch order (dead entries dropped first) and draws
    // every run of equal components as one batch.
    ErrorCode sortListIntoBatchesAndRender(LayerComponentList& list, const GraphicsSystem2::SceneRenderParams& params);

    // The device steps of a call.
    ErrorCode setRenderTargets(const GraphicsSystem2::SceneRenderParams& params);
    ErrorCode clearBuffers(const GraphicsSystem2::SceneRenderParams& params);
    ErrorCode renderBatch(const GraphicsSystem2::SceneRenderParams& params, LayerComponentList::iterator first,
                          LayerComponentList::iterator end);
    ErrorCode applyParams(const GraphicsSystem2::SceneRenderParams& params,
                          const GraphicsSystem2::BatchRenderParams& batch);

    // The stored list of a layer (empty for a layer outside 0..7).
    const LayerComponentList& getLayerList(int32_t layer) const;
    // The viewport of the call's fractions on a W x H window: (X, Y, Width,
    // Height) in pixels.
    static Vec4 viewportPixels(const Vec4& fractions, int windowWidth, int windowHeight);
    // The text form of a layer ("WORLD", ...).
    static String layerName(int32_t layer);
    // True for a layer 0..7.
    static constexpr bool isLayer(int32_t layer) noexcept { return layer >= 0 && layer < NUM_LAYERS; }
    // The binding that makes a pass's render target its colour target
    // (GraphicsSystem2::RenderTargetBindingMap).
    static const String& targetBinding() {
        static const String text = "<target>"_s;
        return text;
    }

protected:
    SceneGraph();
    ~SceneGraph() override;

private:
    // One run of resolved components as one batch.
    ErrorCode drawRun(const GraphicsSystem2::SceneRenderParams& params, GraphicsComponent2* const* first,
                      GraphicsComponent2* const* end);

    LayerList layers;
    // The ids of the maps reported for having no grid.
    std::vector<uint32_t> mapsWithoutGrid;
    // Room for the runs of cells of one culling call.
    GridCellRunList runScratch;
    // Room for the members of the batch being drawn (reused from batch to
    // batch; a nested draw takes its own).
    std::vector<GraphicsComponent2*> drawn;
};

struct GraphicsSystem2::SceneRenderParams {
    Handle<Entity> viewer;  // a "viewer" and a "transform"
    ShaderConstantList shaderConstants;
    RenderTargetBindingMap renderTargetBindings;
    SceneGraph::Layer layer = SceneGraph::Layer(-1);  // a caller sets 0..7
    String depthTarget;
    String shaderSet = "Default"_s;
    bool clearTargets = false;
    bool clearDepth = false;
    bool colorWritesEnabled = true;
    bool depthWritesEnabled = false;
    Vec4 viewport = Vec4(0.0f, 0.0f, 1.0f, 1.0f);  // left, top, width, height as fractions
    Vec4 projectionSize = Vec4(1.0f, 1.0f, 0.0f, 0.0f);
};

// Hands one constant to the batch's effect.
struct ShaderConstantVisitor {
    GraphicsSystem2& gfxSystem;
    String effect;
    String parameter;

    // A texture that is not uploaded (not loaded, missing file, empty name)
    // draws with the fallback texture; it is reported once per asset.
    ErrorCode operator()(const Handle<TextureAsset>& texture) const;
    template <class T>
    ErrorCode operator()(const T& value) const {
        return gfxSystem.getShaderBank().setVariable(effect, parameter, value);
    }
    template <class T>
    ErrorCode operator()(const std::vector<T>& values) const {
        return gfxSystem.getShaderBank().setRawVariable(effect, parameter, values.data(), values.size() * sizeof(T));
    }
};
