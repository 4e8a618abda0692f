#pragma once

#include "core/level/AbstractComponent.h"
#include "core/level/IShowable.h"
#include "core/level/TransformComponent.h"
#include "core/math/Random.h"
#include "core/object/Handle.h"
#include "core/window/WindowCoordinate.h"
#include "reflection/runtime/EnableReflector.h"
#include "render/device/GraphicsSystem2.h"
#include "render/scene/SceneGraph.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The writer a batch hands to each of its components: the instance records
// go one after the other into the instance memory locked for the batch.
// Only the scene graph makes one. A component writes exactly
// objectGetInstanceCount() records of instanceSize bytes; a record more, or a
// record of another size, is refused with an error and nothing is written.
struct BatchProxy {
    BatchProxy(void* memblock, size_t instanceCount, size_t instanceSize_)
        : position(static_cast<uint8_t*>(memblock)),
          instanceCountRemaining(instanceCount),
          instanceSize(instanceSize_) {}

    // False (and an error in the log) when the record does not fit.
    bool addInstanceData(const void* data, size_t size);
    template <class T>
    bool addInstanceData(const T& value) {
        return addInstanceData(&value, sizeof(T));
    }
    // Room for one record at position, which is then passed: null when no
    // record is left or the size is not the batch's.
    void* takeRecord(size_t size);

    uint8_t* position;
    size_t instanceCountRemaining;
    size_t instanceSize;
};

// Base of everything the renderer draws: a component under the key
// "graphics2", owned by the level's GraphicsManager2. It carries what the
// scene graph needs from every drawn thing (visible, casts shadows, its
// layer, the mark of the last visibility request that collected it) and the
// batch protocol: the scene graph sorts a layer by batchCompare, cuts it into
// runs of equal components, takes the batch parameters of a run's first
// drawn component, lets that one prepare the batch (batchPreRender), lets
// every member write its instance records (objectDraw) and draws the run once
// per effect pass.
//
// The component enters its level's scene graph at load completion (a layer
// must be given by then) and leaves it at murder. Changing the layer of a
// component already entered moves it to the list of its new layer.
class GraphicsComponent2 : public AbstractComponent, public IShowable {
    ENABLE_REFLECTOR(GraphicsComponent2)
public:
    // An invisible component is neither collected nor drawn. True after
    // construction.
    bool getVisible() const final { return visible; }
    void setVisible(bool val) override {
        visible = val;
        updateCullingRecord();
    }
    // Left out of every batch drawn with the shader set "Shadow" when false.
    bool getCastShadows() const { return castShadows; }
    void setCastShadows(bool val) { castShadows = val; }
    // NUM_LAYERS (no layer) after construction. A value outside 0..7 counts
    // as no layer.
    SceneGraph::Layer getLayer() const { return layer; }
    void setLayer(SceneGraph::Layer val);

    RequestHandle getLastRequest() const {
        return cullingRecord != kNoCullingRecord ? cullingTable.records[cullingRecord].lastRequest : lastRequest;
    }
    void setLastRequest(RequestHandle val) {
        lastRequest = val;
        if (cullingRecord != kNoCullingRecord)
            cullingTable.records[cullingRecord].lastRequest = val;
    }

    // What culling reads of a component, kept in one table of all the
    // components' records (one of the places of the DrawnComponentCache). A
    // component takes its record the first time culling keeps it beside a
    // grid entry and gives it back when it is destroyed; setVisible, setLayer
    // and setLastRequest keep it current, and while it has one the record
    // holds its request mark.
    struct CullingRecord {
        uint32_t component;         // the component's id; 0 while the record is free
        RequestHandle lastRequest;  // the component's mark
        int32_t drawnLayer;         // its layer while visible, else -1; in a free record, the next free one
    };
    struct CullingRecords {
        CullingRecord* records;
        uint32_t size;
        uint32_t capacity;
        uint32_t firstFree;  // kNoCullingRecord when none is free
    };
    static constexpr uint32_t kNoCullingRecord = 0xffffffffu;
    // The table. Its storage moves when a record is taken: hold an index, not
    // a pointer, across cullingRecordIndex.
    static CullingRecords& cullingRecords() { return cullingTable; }
    // The index of the component's record, taken now if it has none. A
    // record answers for the component while its `component` is the
    // component's id (ids are never given out again).
    uint32_t cullingRecordIndex();

    // Enters the level's scene graph; without a layer: "Graphics component
    // requires layer to be specified." and the component is never drawn.
    void onLoadComplete() override;
    // Leaves the scene graph, then the manager.
    void onMurder() override;
    // Forgets the transform found for it (the entity may be another now).
    void onHierarchyChange(Handle<Object> reparentedObject, Handle<Object> oldParent) override;

    // The batch of the component: mesh, techniques per shader set, constants.
    // The base gives no technique, so a class that does not draw yet is
    // skipped by every pass.
    virtual GraphicsSystem2::BatchRenderParams batchGetParams() { return GraphicsSystem2::BatchRenderParams(); }
    // Writes objectGetInstanceCount() instance records (none in the base).
    virtual void objectDraw(BatchProxy&) {}
    virtual int objectGetInstanceCount() { return 1; }
    // Called on the first drawn component of a batch, after its parameters
    // were taken and before they are applied.
    virtual ErrorCode batchPreRender() { return ErrorCode(ErrorCode::SUCCESS); }
    // Orders two components of the same class; the base orders by id, so no
    // two compare equal and each is a batch of its own.
    virtual bool doBatchCompare(const Handle<GraphicsComponent2>& rhs) const;
    // The same with rhs resolved already (what the scene graph sorts with);
    // by default doBatchCompare of rhs's handle.
    virtual bool doBatchCompareResolved(const GraphicsComponent2& rhs) const {
        return doBatchCompare(rhs.getTypedHandle());
    }
    // By class first (all components of one class stay together), then
    // doBatchCompare.
    bool batchCompare(const Handle<GraphicsComponent2>& rhs) const;

    // The level's scene graph (through the manager); none when the component
    // is in no level.
    SceneGraph* sceneGraph() const;

protected:
    GraphicsComponent2();
    ~GraphicsComponent2() override;

    // The entity's "transform", or null. Drawing asks for it for every
    // instance of every frame, so it is kept once found and looked up again
    // only when it no longer resolves or the component moved in the tree.
    TransformComponent* transform() const {
        if (TransformComponent* t = transformFound.lookupNoCheck().get())
            return t;
        return findTransform();
    }

    // Asset requests of the drawables: the cached asset of that loader and
    // name, or a new one whose load starts (a "<dynamic>" mesh is always
    // new). An empty name is requested as it is.
    static Handle<TextureAsset> requestTexture(const String& name);
    // The name, or `fallback` when it is empty.
    static Handle<TextureAsset> requestTexture(const String& name, const char* fallback);
    static Handle<MeshAsset> requestMesh(const String& name);
    static Handle<DynamicMeshAsset> requestDynamicMesh();

private:
    TransformComponent* findTransform() const;
    // Writes visible and layer into the record, when there is one.
    void updateCullingRecord();

    // Plain storage, constant-initialised and never freed: components made
    // or destroyed at any time of the process find it.
    static CullingRecords cullingTable;

    bool visible;
    bool castShadows;
    SceneGraph::Layer layer;
    // The mark while the component has no culling record; its record's
    // mark is the one that counts once it has.
    RequestHandle lastRequest;
    uint32_t cullingRecord = kNoCullingRecord;
    mutable Handle<TransformComponent> transformFound;
    // Loaded with a layer: from then on the component is in the list of its
    // layer (none while it has no layer).
    bool loaded = false;
};

// A graphics component that lies flat in the screen plane (quads, texts):
// which point of its rectangle lies at its transform's position (the
// anchors), its size (the transform's scale x and y), and its placement from
// a window coordinate.
class FlatGraphicsComponent : public GraphicsComponent2 {
    ENABLE_REFLECTOR(FlatGraphicsComponent)
public:
    enum HorizontalAnchor : int32_t {
        H_LEFT = 0,
        H_MIDDLE = 1,
        H_CENTER = 1,
        H_RIGHT = 2,
    };
    enum VerticalAnchor : int32_t {
        V_BOTTOM = 0,
        V_MIDDLE = 1,
        V_CENTER = 1,
        V_TOP = 2,
    };

    HorizontalAnchor getHorizontalAnchorPoint() const { return horizontalAnchorPoint; }
    void setHorizontalAnchorPoint(HorizontalAnchor val);
    VerticalAnchor getVerticalAnchorPoint() const { return verticalAnchorPoint; }
    void setVerticalAnchorPoint(VerticalAnchor val);
    // The transform's scale x and y; 0 without a transform.
    virtual float getWidth() const;
    virtual float getHeight() const;
    virtual void onSetHorizontalAnchorPoint(HorizontalAnchor) {}
    virtual void onSetVerticalAnchorPoint(VerticalAnchor) {}

    // Places the entity's transform (x and y; z, w, orientation and scale
    // kept) at a window coordinate, or, relative to another flat component's
    // rectangle, at an offset from its low edges (a negative offset counts
    // back from the high edges). Nothing without a transform, or when
    // relativeTo lacks its transform or flat "graphics2".
    void updateTransformByWindowCoordinates(WindowCoordinate coord, Handle<Entity> relativeTo = Handle<Entity>(),
                                            unsigned transformFlags = TransformComponent::OMIT_SCALE);

protected:
    FlatGraphicsComponent();
    ~FlatGraphicsComponent() override;

private:
    HorizontalAnchor horizontalAnchorPoint;
    VerticalAnchor verticalAnchorPoint;
};
