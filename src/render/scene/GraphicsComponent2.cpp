/*
 * Implements the base of every drawn component, the static table that culling reads, the flat
 * screen-plane variant and the writer that batches hand out for instance records. A component
 * enters its level's scene graph in onLoadComplete. It moves between layer lists in setLayer and
 * leaves in onMurder, and it finds the scene graph through its manager. Culling records live in
 * one realloc-grown array whose free list is threaded through drawnLayer. cullingRecordIndex takes
 * a record lazily, the setters keep it current and the destructor frees it. Flat components place
 * their transform from a window coordinate or against another flat component's rectangle.
 */
#include "render/scene/GraphicsComponent2.h"

#include "core/base/Assertions.h"
#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/ReportSite.h"
#include "core/io/AssetSystem.h"
#include "core/level/Entity.h"
#include "core/system/SystemSystem.h"
#include "core/window/WindowSystem2.h"
#include "reflection/runtime/IReflectedThing.h"
#include "render/device/TextureAssetLoader.h"
#include "render/model/DynamicMeshAsset.h"
#include "render/model/DynamicMeshAssetLoader.h"
#include "render/model/MeshAssetLoader.h"
#include "render/scene/GraphicsManager2.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Where this file's reports say they come from: fixed sites that logs and
// tests know, whatever line the code stands on.
constexpr ReportSite kNoLayer{"GraphicsComponent2", 20};

}  // namespace

// ---- BatchProxy ------------------------------------------------------------------------

void* BatchProxy::takeRecord(size_t size) {
    // Both checks guard the batch's memory. A record past the count locked for the batch, or one
    // of another size, gets null and position does not move, so the records still to come keep
    // their slots.
    KV_CHECK_ERROR(instanceCountRemaining != 0 && size == instanceSize, nullptr,
                   "An instance record does not fit its batch (%u bytes, %u records left of %u bytes).", unsigned(size),
                   unsigned(instanceCountRemaining), unsigned(instanceSize));
    // Hand out the current slot, then step past it: with instanceSize 48 and three records, the
    // slots start at offsets 0, 48 and 96.
    void* at = position;
    position += size;
    --instanceCountRemaining;
    return at;
}

// Copies a whole record into the slot takeRecord gives; a refused slot leaves the memory untouched
// and gives false.
bool BatchProxy::addInstanceData(const void* data, size_t size) {
    void* at = takeRecord(size);
    if (!at)
        return false;
    std::memcpy(at, data, size);
    return true;
}

// ---- GraphicsComponent2 ----------------------------------------------------------------

GraphicsComponent2::GraphicsComponent2()
    : visible(true), castShadows(true), layer(SceneGraph::NUM_LAYERS), lastRequest(getNextRequestHandle()) {
    // Starts with no manager, so sceneGraph() yields null until a manager handle is set.
    manager = Handle<AbstractManager>();
}

// Pushes the record onto the head of the free list. Component 0 marks it free, and drawnLayer,
// unused in a free record, holds the previous head (kNoCullingRecord when the list was empty).
GraphicsComponent2::~GraphicsComponent2() {
    if (cullingRecord == kNoCullingRecord)
        return;
    CullingRecord& r = cullingTable.records[cullingRecord];
    r.component = 0;
    r.drawnLayer = int32_t(cullingTable.firstFree);
    cullingTable.firstFree = cullingRecord;
}

// Constant-initialised with no storage, no records and an empty free list, so the table works
// before any constructor runs.
GraphicsComponent2::CullingRecords GraphicsComponent2::cullingTable = {nullptr, 0, 0, kNoCullingRecord};

uint32_t GraphicsComponent2::cullingRecordIndex() {
    // Once taken, a record stays with the component until its destruction, so later calls return
    // the same index.
    if (cullingRecord != kNoCullingRecord)
        return cullingRecord;
    CullingRecords& t = cullingTable;
    // The most recently freed record is reused first; its drawnLayer holds the next free index,
    // which becomes the new head.
    if (t.firstFree != kNoCullingRecord) {
        cullingRecord = t.firstFree;
        t.firstFree = uint32_t(t.records[cullingRecord].drawnLayer);
    } else {
        if (t.size == t.capacity) {
            // Doubles from 1024 records (0, 1024, 2048, 4096); realloc may move the array, which
            // is why callers hold indices.
            const uint32_t capacity = t.capacity ? t.capacity * 2 : 1024;
            auto* grown = static_cast<CullingRecord*>(std::realloc(t.records, capacity * sizeof(CullingRecord)));
            // On failure the old array stays valid, the component keeps no record and
            // kNoCullingRecord is returned.
            KV_CHECK_ERROR(grown, kNoCullingRecord, "No memory for the culling records of %u components.",
                           unsigned(capacity));
            t.records = grown;
            t.capacity = capacity;
        }
        cullingRecord = t.size++;
    }
    // Starts the record as invisible (-1) with the component's current mark; updateCullingRecord
    // then writes the layer if the component is visible.
    t.records[cullingRecord] = CullingRecord{getTypedHandle().getId(), lastRequest, -1};
    updateCullingRecord();
    return cullingRecord;
}

void GraphicsComponent2::updateCullingRecord() {
    if (cullingRecord != kNoCullingRecord)
        cullingTable.records[cullingRecord].drawnLayer = visible ? int32_t(layer) : -1;
}

SceneGraph* GraphicsComponent2::sceneGraph() const {
    // Either step can come out null: a manager handle that does not resolve, or a manager whose
    // scene graph handle does not.
    GraphicsManager2* m = checked_handle_cast<GraphicsManager2>(manager).lookup().get();
    return m ? m->getSceneGraph().lookup().get() : nullptr;
}

TransformComponent* GraphicsComponent2::findTransform() const {
    static const String key = "transform"_s;
    // Checked for its class here, so the kept handle may skip the check.
    transformFound = getSiblingAs<TransformComponent>(key);
    return transformFound.lookupNoCheck().get();
}

void GraphicsComponent2::onHierarchyChange(Handle<Object> reparentedObject, Handle<Object> oldParent) {
    AbstractComponent::onHierarchyChange(reparentedObject, oldParent);
    // Dropping the cached handle makes the next transform() call search for the sibling again from
    // the new place.
    transformFound = Handle<TransformComponent>();
}

void GraphicsComponent2::setLayer(SceneGraph::Layer val) {
    // A value isLayer rejects is stored as NUM_LAYERS, so two different invalid values compare
    // equal and the second call returns early.
    if (!SceneGraph::isLayer(val))
        val = SceneGraph::NUM_LAYERS;
    if (val == layer)
        return;
    // An entered component moves with its layer, so that the lists hold
    // exactly the live components of each layer.
    SceneGraph* graph = loaded ? sceneGraph() : nullptr;
    // Removal is keyed by the stored layer, so it must happen before layer changes; addComponent
    // afterwards files the component under the new value.
    if (graph)
        graph->removeComponentFromLayer(getTypedHandle(), layer);
    layer = val;
    updateCullingRecord();
    if (graph)
        graph->addComponent(getTypedHandle());
}

void GraphicsComponent2::onLoadComplete() {
    // Checked before the loaded guard: a component without a layer reports on every load
    // completion and is never entered.
    if (!SceneGraph::isLayer(layer)) {
        KV_REPORT_AT(AM_ASSERT, kNoLayer, "Graphics component requires layer to be specified.");
        return;
    }
    if (loaded)
        return;  // loaded again: it is in its list already
    SceneGraph* graph = sceneGraph();
    // Without a scene graph, loaded stays false, so a later load completion can try to enter
    // again.
    KV_CHECK_ERROR(graph, , "A graphics component outside a level's graphics manager cannot be drawn.");
    graph->addComponent(getTypedHandle());
    loaded = true;
}

void GraphicsComponent2::onMurder() {
    // Only a loaded component is in a list, and removal uses the current layer, which setLayer
    // keeps equal to that list.
    if (loaded)
        if (SceneGraph* graph = sceneGraph())
            graph->removeComponentFromLayer(getTypedHandle(), layer);
    // Cleared before the base's murder, so a second murder or a later setLayer touches no list.
    loaded = false;
    AbstractComponent::onMurder();
}

bool GraphicsComponent2::doBatchCompare(const Handle<GraphicsComponent2>& rhs) const {
    return getTypedHandle().getId() < rhs.getId();
}

bool GraphicsComponent2::batchCompare(const Handle<GraphicsComponent2>& rhs) const {
    // A component that no longer resolves never sorts after this one: the comparison is false.
    const GraphicsComponent2* other = rhs.lookup().get();
    if (!other)
        return false;
    // The addresses of the reflected types give a fixed order between classes, so each class forms
    // one contiguous run, and doBatchCompare orders the components within it.
    const uintptr_t mine = reinterpret_cast<uintptr_t>(getType().get());
    const uintptr_t theirs = reinterpret_cast<uintptr_t>(other->getType().get());
    if (mine != theirs)
        return mine < theirs;
    return doBatchCompare(rhs);
}

Handle<TextureAsset> GraphicsComponent2::requestTexture(const String& name) {
    AssetSystem* assets = getSystemDeref<AssetSystem>();
    // Without an asset system the request yields an empty handle instead of starting a load.
    if (!assets)
        return Handle<TextureAsset>();
    // The cast is unchecked; it relies on the texture loader passed here producing texture assets.
    return unchecked_handle_cast<TextureAsset>(
        assets->startLoad(ReflectorPtr(TextureAssetLoader::staticType), name, ReflectorPtr(), 0));
}

Handle<TextureAsset> GraphicsComponent2::requestTexture(const String& name, const char* fallback) {
    // An empty name falls back to a copy of `fallback`; a non-empty name ignores it.
    return requestTexture(name.empty() ? String::copyFrom(fallback) : name);
}

Handle<MeshAsset> GraphicsComponent2::requestMesh(const String& name) {
    AssetSystem* assets = getSystemDeref<AssetSystem>();
    if (!assets)
        return Handle<MeshAsset>();
    return unchecked_handle_cast<MeshAsset>(
        assets->startLoad(ReflectorPtr(MeshAssetLoader::staticType), name, ReflectorPtr(), 0));
}

Handle<DynamicMeshAsset> GraphicsComponent2::requestDynamicMesh() {
    AssetSystem* assets = getSystemDeref<AssetSystem>();
    if (!assets)
        return Handle<DynamicMeshAsset>();
    return unchecked_handle_cast<DynamicMeshAsset>(assets->startLoad(
        ReflectorPtr(DynamicMeshAssetLoader::staticType), AssetSystem::dynamicAssetName(), ReflectorPtr(), 0));
}

// ---- FlatGraphicsComponent -------------------------------------------------------------

FlatGraphicsComponent::FlatGraphicsComponent() : horizontalAnchorPoint(H_LEFT), verticalAnchorPoint(V_BOTTOM) {}

FlatGraphicsComponent::~FlatGraphicsComponent() = default;

void FlatGraphicsComponent::setHorizontalAnchorPoint(HorizontalAnchor val) {
    horizontalAnchorPoint = val;
    // Stored before the hook runs, so the hook also sees the new value through the getter.
    onSetHorizontalAnchorPoint(val);
}

void FlatGraphicsComponent::setVerticalAnchorPoint(VerticalAnchor val) {
    verticalAnchorPoint = val;
    onSetVerticalAnchorPoint(val);
}

float FlatGraphicsComponent::getWidth() const {
    // The size is the transform's scale. Without a transform it is 0, and place() then puts a
    // dependent rectangle at the anchor plus the offset.
    const TransformComponent* t = transform();
    return t ? t->getScale().x : 0.0f;
}

float FlatGraphicsComponent::getHeight() const {
    const TransformComponent* t = transform();
    return t ? t->getScale().y : 0.0f;
}

namespace {

// The low edge of a rectangle of `size` whose anchor point lies at p, plus
// the offset; a negative offset counts back from the high edge.
float place(int anchor, float p, float size, float offset) {
    // Anchors 0, 1 and 2 give f = 0, 0.5 and 1, the anchor's share of the size. With anchor 1, p
    // 10 and size 4, offset 1 gives 10 - 2 + 1 = 9 and offset -1 gives 10 + 2 - 1 = 11. An offset
    // of 0 counts from the low edge.
    const float f = float(anchor) * 0.5f;
    return offset >= 0.0f ? p - f * size + offset : p + (1.0f - f) * size + offset;
}

}  // namespace

void FlatGraphicsComponent::updateTransformByWindowCoordinates(WindowCoordinate coord, Handle<Entity> relativeTo,
                                                               unsigned) {
    TransformComponent* t = transform();
    KV_CHECK_WARN(t, , "A flat graphics component without a transform cannot be placed.");
    Vec4 pos = t->getPosition();
    Entity* reference = relativeTo.lookup().get();
    if (!reference) {
        // Without a reference entity, the coordinate is converted to non-wrapping normalized
        // window units with the window's size and normalization factor, and used directly as x and
        // y.
        WindowSystem2* window = getSystemDeref<WindowSystem2>();
        if (!window)
            return;
        const WindowCoordinate c =
            coord.convert(WCS_NORMALIZED_NOWRAP, WCS_NORMALIZED_NOWRAP, float(window->getWidth()),
                          float(window->getHeight()), window->getNormalizationFactor());
        pos.x = c.x;
        pos.y = c.y;
    } else {
        TransformComponent* p = reference->getComponentAs<TransformComponent>("transform"_s).lookup().get();
        FlatGraphicsComponent* f = reference->getComponentAs<FlatGraphicsComponent>("graphics2"_s).lookup().get();
        KV_CHECK_WARN(p && f, ,
                      "A flat graphics component cannot be placed against an entity without a transform and a flat "
                      "graphics component.");
        const float w = f->getWidth();
        const float h = f->getHeight();
        // The larger side is the normalization factor, and the converted offsets are multiplied
        // back by it: a 4 by 2 reference converts with factor 4.
        const float m = h > w ? h : w;
        const WindowCoordinate c = coord.convert(WCS_NORMALIZED, WCS_NORMALIZED, w, h, m);
        pos.x = place(f->getHorizontalAnchorPoint(), p->getPosition().x, w, c.x * m);
        pos.y = place(f->getVerticalAnchorPoint(), p->getPosition().y, h, c.y * m);
    }
    // Only x and y were changed; z and w come from the position read at the start.
    t->setPosition(pos);
}
