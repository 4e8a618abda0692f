/*
 * Puts script-built objects into the edited map on a mouse press. A press unprojects the cursor at
 * the near and far planes, finds the map at the near point and the surface the ray meets
 * (findSurface), builds the chosen pattern under that map (createFromPattern) and then positions
 * and turns it (setDown). The chosen type is an index into objectTypes that the bar writes
 * directly while the tool is current. The bar exists only from onActivate to onDeactivate, or
 * until onMurder. restingPosition depends only on its arguments: the object's rotation-scale, its
 * hit box and the surface.
 */
#include "tools/editor/ObjectPlacerEditorTool.h"

#include "core/base/Assertions.h"
#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "core/math/Quaternion.h"
#include "physics/broadphase/PartitioningGrid.h"
#include "physics/shapes/BoundingVolume.h"
#include "platform/devbar/DevBar.h"
#include "reflection/runtime/Variant.h"
#include "tools/editor/EditorPropertiesComponent.h"

#include <cmath>
#include <limits>

namespace {

// Formats all four components; used only by the debug log lines.
String text(const Vec4& v) {
    return formatText("(%f, %f, %f, %f)", v.x, v.y, v.z, v.w);
}

}  // namespace

// currentType 0 picks the first registered type; the bar stays null until activation.
ObjectPlacerEditorTool::ObjectPlacerEditorTool()
    : currentType(0), bar(nullptr), prevCursorMode(WindowSystem2::CURSOR_ABSOLUTE) {}

ObjectPlacerEditorTool::~ObjectPlacerEditorTool() = default;

void ObjectPlacerEditorTool::addObjectType(const String& module, const String& pattern) {
    // Duplicates are kept as separate entries; the value the bar offers is the position in this
    // list.
    objectTypes.emplace_back(module, pattern);
}

void ObjectPlacerEditorTool::onActivate() {
    // A new bar is made on each activation and deleted on deactivation, so the choice is rebuilt
    // from objectTypes every time.
    bar = TwNewBar("ObjectPlacer");
    std::vector<TwEnumVal> values;
    values.reserve(objectTypes.size());
    // Each enum value is the type's position in objectTypes and its label the pattern's text, so
    // the same pattern from two modules shows the same label twice.
    for (size_t i = 0; i < objectTypes.size(); ++i)
        values.push_back(TwEnumVal{int(i), objectTypes[i].second.toCString()});
    const TwType type = TwDefineEnum("ObjectType", values.data(), unsigned(values.size()));
    // The bar writes straight into currentType and nothing bounds it here, which is why
    // onMouseDown checks the index before using it.
    TwAddVarRW(bar, "objectType", type, &currentType, nullptr);
    freeCursor(prevCursorMode);
}

void ObjectPlacerEditorTool::onDeactivate() {
    // The cursor mode goes back first; the bar is deleted only if activation made one, and nulled
    // so that onMurder does not delete it again.
    restoreCursor(prevCursorMode);
    if (bar) {
        TwDeleteBar(bar);
        bar = nullptr;
    }
}

void ObjectPlacerEditorTool::onMurder() {
    // A tool that dies current takes its bar along.
    if (bar) {
        TwDeleteBar(bar);
        bar = nullptr;
    }
    EditorTool::onMurder();
}

// ---- placement -------------------------------------------------------------------------------

Vec4 ObjectPlacerEditorTool::restingPosition(const Matrix4& rotationScale, const Vec4& hitBox, const Vec4& p,
                                             const Vec4& n) {
    // The eight corners of a unit box as sign triples, one for each combination of plus and minus
    // one on x, y and z.
    static const float signs[8][3] = {{-1, -1, 1}, {-1, -1, -1}, {-1, 1, 1}, {-1, 1, -1},
                                      {1, -1, 1},  {1, -1, -1},  {1, 1, 1},  {1, 1, -1}};
    const Vec4 half = hitBox * 0.5f;
    float maxT = -std::numeric_limits<float>::infinity();
    for (const auto& s : signs) {
        // The sign triple's w is 0, so the corner is an offset from the object's origin that the
        // matrix only turns and scales.
        const Vec4 corner = rotationScale * (Vec4(s[0], s[1], s[2], 0.0f) * half);
        // t is how far the corner lies below the plane through the object's origin along n; the
        // largest t is the deepest corner, and lifting the origin by it puts that corner on the
        // surface.
        const float t = -(corner.x * n.x + corner.y * n.y + corner.z * n.z);
        if (t > maxT)
            maxT = t;
        KV_LOG(Logger_::I_DEBUG, formatText("point = %s, t = %f, maxT = %f", text(corner), t, maxT));
    }
    // Example: hitBox (2, 4, 2), no rotation or scale, n (0, 1, 0): half is (1, 2, 1), the
    // corners' y is plus or minus 2, maxT is 2 and the position is p + (0, 2, 0), with the box's
    // bottom on the surface.
    const Vec4 position = p + n * maxT;
    KV_LOG(Logger_::I_DEBUG, formatText("t = %f, %s", maxT, text(position)));
    return position;
}

bool ObjectPlacerEditorTool::findSurface(const MapRootEntity& map, const Vec4& near, const Vec4& d, Vec4& point,
                                         Vec4& normal) const {
    // A map without a grid gives false with a warning before any ray is cast.
    PartitioningGrid* grid = partitioningGridOf(map);
    KV_CHECK_WARN(grid, false, "The map %s has no partitioning grid; nothing was placed.", map.getName());
    const SegmentHit hit = castThroughGrid(*grid, near, d);
    // A hit volume gives the surface; without one the ground plane is used.
    if (const BoundingVolume* volume = hit.second.lookup().get()) {
        const TransformComponent* t = volume->getSiblingAs<TransformComponent>("transform"_s).lookup().get();
        KV_CHECK_WARN(t, false, "The object under the cursor has no transform; nothing was placed.");
        // The hit comes in the volume's own frame (without scale).
        const Matrix4 m = t->getTransformationMatrix(TransformComponent::OMIT_SCALE);
        Vec4 local = hit.first.point, localNormal = hit.first.normal;
        // w 1 lets the matrix move the point; w 0 keeps the translation off the normal.
        local.w = 1.0f;
        localNormal.w = 0.0f;
        point = m * local;
        normal = m * localNormal;
        normal.normalize();
        return true;
    }
    // Nothing hit: the ground plane. A ray along the ground never meets it,
    // and a point at infinity must not be written (and saved).
    KV_CHECK_WARN(d.y != 0.0f && std::isfinite(near.y / d.y), false,
                  "The ray under the cursor meets neither an object nor the ground; nothing was placed.");
    // The ray is followed to y = 0: with near.y 10 and d.y -20 the factor near.y / d.y is -0.5, so
    // the point is near + d / 2, whose y is 0.
    point = near - d * (near.y / d.y);
    normal = Vec4(0.0f, 1.0f, 0.0f, 0.0f);
    return true;
}

void ObjectPlacerEditorTool::setDown(const Handle<Entity>& object, const Vec4& point, const Vec4& normal) const {
    // The only caller passes a handle whose lookup succeeded, so entity is not null here.
    Entity* entity = object.lookup().get();
    TransformComponent* transform = entity->getComponentAs<TransformComponent>("transform"_s).lookup().get();
    // Without a transform the object stays as built, in the map, and is not moved.
    KV_CHECK_WARN(transform, , "Placed object does not have a transform. The object is still in the map.");
    const BoundingVolume* volume = entity->getComponentAs<BoundingVolume>("boundingVolume"_s).lookup().get();
    if (!volume) {
        // Without a bounding volume there is no box to rest on, so the object's origin goes on the
        // surface point itself.
        KV_WARN("Object does not have a bounding volume. Object was placed at the camera ray intersection.");
        transform->setPropertyValue("position"_s, Variant(point), true);
        return;
    }
    // The editorProperties are optional; without them the object is neither turned nor offset and
    // rests by its box.
    if (const EditorPropertiesComponent* props =
            entity->getComponentAs<EditorPropertiesComponent>("editorProperties"_s).lookup().get()) {
        if (props->getAutoAlignToSurface()) {
            const Quaternion align(-normal);
            // The post-align rotation is multiplied on the right of the alignment.
            transform->setPropertyValue("orientation"_s, Variant(align * props->getPostAlignRotation()), true);
        }
        // A non-negative offset takes the place of the box rest: offset 0.5 on normal (0, 1, 0) at
        // (3, 0, 4) gives (3, 0.5, 4). The default -1 falls through to the box rest.
        if (props->getPlacementOffsetFromSurface() >= 0.0f) {
            transform->setPropertyValue("position"_s, Variant(point + normal * props->getPlacementOffsetFromSurface()),
                                        true);
            return;
        }
    }
    // The matrix is read after any alignment was written, and without translation, since
    // restingPosition needs only the box's turn and scale.
    const Matrix4 m = transform->getTransformationMatrix(TransformComponent::OMIT_TRANSLATE);
    transform->setPropertyValue("position"_s, Variant(restingPosition(m, volume->getHitBox(), point, normal)), true);
}

void ObjectPlacerEditorTool::onMouseDown(unsigned, float x, float y) {
    Coordinator* level = getLevelCoordinator().lookup().get();
    if (!level)
        return;
    // d runs from the near-plane point to the far-plane point and is not normalized.
    const Vec4 far = screenToWorld(x, y, 1.0f);
    const Vec4 near = screenToWorld(x, y, 0.0f);
    const Vec4 d = far - near;
    // The map is chosen by the ray's near point, at the camera end.
    const Handle<MapRootEntity> mapHandle = level->findMap(near);
    const MapRootEntity* map = mapHandle.lookup().get();
    KV_CHECK_WARN(map, , "Could not find a map to put the object in");
    Vec4 point, normal;
    // findSurface has already warned, so a false result just ends the press.
    if (!findSurface(*map, near, d, point, normal))
        return;
    KV_LOG(Logger_::I_DEBUG, formatText("intersectionPos = %s, intersectionNormal = %s", text(point), text(normal)));

    // The index comes from the bar and may be out of range; the surface is found first, but for a
    // bad index no object is built.
    KV_CHECK_WARN(!(currentType < 0 || size_t(currentType) >= objectTypes.size()), ,
                  "The object placer has no object type %d; nothing was placed.", currentType);
    const auto& [module, pattern] = objectTypes[size_t(currentType)];
    // The object is built under the map found above, so it joins that map.
    const Handle<Entity> object = createFromPattern(module, pattern, map->getHandle());
    if (!object.lookup())
        return;
    setDown(object, point, normal);
}
