/*
 * Collects debug geometry each frame. doFrame empties four drawers found by paths relative to the
 * collector and, when debug drawing is on, walks the level and, for the current level only, the
 * system tree, calling applyDebugDraw on each object. Those objects call the add* methods, which
 * route through addLine or addText. These map points through an optional transform's world matrix
 * and append to the drawer at the matching path. A drawer that cannot be found is logged once per
 * path, and reportedMissing keeps that list for the collector's whole life.
 */
#include "render/debug/DebugCollectorComponent.h"

#include "core/base/Assertions.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/level/Coordinator.h"
#include "core/level/TransformComponent.h"
#include "core/math/Matrix4.h"
#include "core/system/GlobalConfigSystem.h"
#include "core/system/SystemSystem.h"
#include "render/debug/DebugLineGraphicsComponent.h"
#include "render/debug/DebugTextGraphicsComponent.h"

#include <algorithm>
#include <cmath>

namespace {

// Function-local statics build each path String once, on first use, so the returned references
// stay valid for every later call.
const String& lineDrawer3DPath() {
    static const String path = "../lineDrawer/graphics2"_s;
    return path;
}
const String& lineDrawer2DPath() {
    static const String path = "../lineDrawer2D/graphics2"_s;
    return path;
}
const String& textDrawer3DPath() {
    static const String path = "../textDrawer/graphics2"_s;
    return path;
}
const String& textDrawer2DPath() {
    static const String path = "../textDrawer2D/graphics2"_s;
    return path;
}

// The world matrix of a live relativeTo transform under the caller's flags,
// or false when the handle does not resolve.
bool relativeMatrix(const Handle<TransformComponent>& relativeTo, uint32_t transformFlags, Matrix4& out,
                    Quaternion* orientation = nullptr) {
    TransformComponent* t = relativeTo.lookup().get();
    if (!t)
        return false;
    // Map space is masked off and world space forced, whatever else the caller set; for example,
    // flags holding INTO_MAP_SPACE plus other bits become INTO_WORLD_SPACE plus those same other
    // bits.
    const uint32_t flags = (transformFlags & ~static_cast<uint32_t>(TransformComponent::INTO_MAP_SPACE)) |
                           TransformComponent::INTO_WORLD_SPACE;
    out = t->getTransformationMatrix(flags);
    // Only the text path asks for the orientation; it comes from the transform itself and ignores
    // the flags.
    if (orientation)
        *orientation = t->getOrientation();
    return true;
}

Vec4 normalized(Vec4 v) {
    v.normalize();
    return v;
}

}  // namespace

DebugCollectorComponent::DebugCollectorComponent() = default;

DebugCollectorComponent::~DebugCollectorComponent() = default;

// ---- drawers --------------------------------------------------------------------------------

void DebugCollectorComponent::reportMissing(const String& path) {
    // Linear search over every path reported so far. The list only grows, so a path that resolves
    // later and then goes missing again is not logged a second time.
    if (std::find(reportedMissing.begin(), reportedMissing.end(), path) != reportedMissing.end())
        return;
    reportedMissing.push_back(path);
    KV_LOG(Logger_::I_ERROR, formatText("Debug-draw collector %s: no drawer at \"%s\"; what is drawn there is "
                                        "dropped.",
                                        getName(), path));
}

DebugLineGraphicsComponent* DebugCollectorComponent::lineDrawer(const String& path) {
    Object* obj = getDescendantByPath(path).lookup().get();
    // A missing object and an object of another type both count as a missing drawer.
    DebugLineGraphicsComponent* drawer = obj ? dynamic_cast<DebugLineGraphicsComponent*>(obj) : nullptr;
    if (!drawer)
        reportMissing(path);
    return drawer;
}

DebugTextGraphicsComponent* DebugCollectorComponent::textDrawer(const String& path) {
    Object* obj = getDescendantByPath(path).lookup().get();
    DebugTextGraphicsComponent* drawer = obj ? dynamic_cast<DebugTextGraphicsComponent*>(obj) : nullptr;
    if (!drawer)
        reportMissing(path);
    return drawer;
}

// ---- lines ----------------------------------------------------------------------------------

void DebugCollectorComponent::addLine(const String& component, LineShape shape, Vec4 start, Vec4 end, Vec4 color,
                                      Handle<TransformComponent> relativeTo, uint32_t transformFlags) {
    Matrix4 m;
    // The transform is applied before anything else, so w matters: w 1 moves a point by the
    // translation, w 0 turns a direction only.
    if (relativeMatrix(relativeTo, transformFlags, m)) {
        start = m * start;
        end = m * end;
    }
    // The shape is checked before the drawer lookup, so an unknown shape never triggers a
    // missing-drawer report.
    if (shape != LS_LINE && shape != LS_VECTOR) {
        KV_VERIFY(false, "Unknown shape.");
        return;
    }
    DebugLineGraphicsComponent* drawer = lineDrawer(component);
    if (!drawer)
        return;

    if (shape == LS_LINE) {
        drawer->addLine(start, end, color);
        return;
    }

    const Vec4 d = end - start;
    // The squared length over all four components is compared, so the star is chosen for a length
    // under 0.001. For example, d = (0.0005, 0, 0, 0) gives 2.5e-7, which is below 1e-6.
    if (d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w < 1e-6f) {
        // Too short to point anywhere: a star marks the place.
        static const Vec4 star[4] = {Vec4(1, 1, 1, 0), Vec4(-1, 1, 1, 0), Vec4(-1, -1, 1, 0), Vec4(1, -1, 1, 0)};
        // Four segments cross at start, each running from start + 0.1·v to start − 0.1·v along one
        // cube diagonal.
        for (const Vec4& v : star)
            drawer->addLine(start + v * 0.1f, start - v * 0.1f, color);
        return;
    }

    // A frame at the tip: f along the vector, s and u across it.
    Vec4 f = normalized(d);
    Vec4 s, u;
    // When f is almost ±y, the horizontal perpendicular below would be zero (f = (0, 1, 0) gives s
    // = (0, 0, 0)), so fixed axes are used instead.
    if (1.0f - std::fabs(f.y) < 1e-6f) {
        f = f.y > 0.0f ? Vec4(0, 1, 0, 0) : Vec4(0, -1, 0, 0);
        s = Vec4(1, 0, 0, 0);
        u = Vec4(0, 0, 1, 0);
    } else {
        // (f.z, 0, −f.x) has zero dot product with f, so s lies across the vector and in the
        // horizontal plane.
        s = normalized(Vec4(f.z, 0.0f, -f.x, 0.0f));
        // u is perpendicular to both f and s, which completes the frame for the head's square
        // base.
        u = normalized(f.cross(s));
    }
    // Returns a point offset from the tip by a along s, b along u and c along f.
    auto head = [&](float a, float b, float c) { return end + s * a + u * b + f * c; };
    // The corners sit 0.2 back from the tip and ±0.05 across it, giving a square base 0.1 wide,
    // the same size for every vector length.
    const Vec4 corners[4] = {head(0.05f, 0.05f, -0.2f), head(-0.05f, 0.05f, -0.2f), head(-0.05f, -0.05f, -0.2f),
                             head(0.05f, -0.05f, -0.2f)};
    for (const Vec4& c : corners)
        drawer->addLine(c, end, color);
    // (i + 1) % 4 wraps corner 3 back to corner 0, which closes the base square.
    for (int i = 0; i < 4; ++i)
        drawer->addLine(corners[i], corners[(i + 1) % 4], color);
    // The shaft stops at the centre of the base, 0.2 behind the tip.
    drawer->addLine(start, end - f * 0.2f, color);
}

void DebugCollectorComponent::addLine3D(LineShape shape, Vec4 start, Vec4 end, Vec4 color,
                                        Handle<TransformComponent> relativeTo, uint32_t transformFlags) {
    addLine(lineDrawer3DPath(), shape, start, end, color, relativeTo, transformFlags);
}

void DebugCollectorComponent::addVector3D(LineShape shape, Vec4 tailPos, Vec4 vector, Vec4 color,
                                          Handle<TransformComponent> relativeTo, uint32_t transformFlags) {
    // The end is formed in local coordinates before addLine transforms it, so a w-0 vector keeps
    // the tail's w.
    addLine(lineDrawer3DPath(), shape, tailPos, tailPos + vector, color, relativeTo, transformFlags);
}

void DebugCollectorComponent::addCenteredVector3D(LineShape shape, Vec4 tailPos, Vec4 vector, Vec4 color,
                                                  Handle<TransformComponent> relativeTo, uint32_t transformFlags) {
    // For example, tailPos (0, 0, 0, 1) and vector (2, 0, 0, 0) give the segment from (−1, 0, 0,
    // 1) to (1, 0, 0, 1).
    addLine(lineDrawer3DPath(), shape, tailPos - vector * 0.5f, tailPos + vector * 0.5f, color, relativeTo,
            transformFlags);
}

void DebugCollectorComponent::addLine2D(LineShape shape, Vec4 start, Vec4 end, Vec4 color,
                                        Handle<TransformComponent> relativeTo, uint32_t transformFlags) {
    addLine(lineDrawer2DPath(), shape, start, end, color, relativeTo, transformFlags);
}

void DebugCollectorComponent::addVector2D(LineShape shape, Vec4 tailPos, Vec4 vector, Vec4 color,
                                          Handle<TransformComponent> relativeTo, uint32_t transformFlags) {
    addLine(lineDrawer2DPath(), shape, tailPos, tailPos + vector, color, relativeTo, transformFlags);
}

void DebugCollectorComponent::addCenteredVector2D(LineShape shape, Vec4 tailPos, Vec4 vector, Vec4 color,
                                                  Handle<TransformComponent> relativeTo, uint32_t transformFlags) {
    addLine(lineDrawer2DPath(), shape, tailPos - vector * 0.5f, tailPos + vector * 0.5f, color, relativeTo,
            transformFlags);
}

// ---- texts ----------------------------------------------------------------------------------

void DebugCollectorComponent::addText(const String& component, const String& text, Vec4 center, float lineHeight,
                                      Quaternion orientation, Handle<TransformComponent> relativeTo,
                                      uint32_t transformFlags) {
    // Unlike addLine, the drawer is looked up before the transform is applied.
    DebugTextGraphicsComponent* drawer = textDrawer(component);
    if (!drawer)
        return;
    Matrix4 m;
    Quaternion q;
    if (relativeMatrix(relativeTo, transformFlags, m, &q)) {
        center = m * center;
        // The transform's rotation is applied after the text's own orientation.
        orientation = q * orientation;
    }
    drawer->addText(text, lineHeight, center, orientation);
}

void DebugCollectorComponent::addText2D(const String& text, Vec4 center, float lineHeight, Quaternion orientation,
                                        Handle<TransformComponent> relativeTo, uint32_t transformFlags) {
    addText(textDrawer2DPath(), text, center, lineHeight, orientation, relativeTo, transformFlags);
}

void DebugCollectorComponent::addText3D(const String& text, Vec4 center, float lineHeight, Quaternion orientation,
                                        Handle<TransformComponent> relativeTo, uint32_t transformFlags) {
    addText(textDrawer3DPath(), text, center, lineHeight, orientation, relativeTo, transformFlags);
}

void DebugCollectorComponent::addTextBillboard(const String& text, Vec4 center, float lineHeight,
                                               Handle<TransformComponent> relativeTo, uint32_t transformFlags) {
    // Billboards always go to the world-text drawer.
    DebugTextGraphicsComponent* drawer = textDrawer(textDrawer3DPath());
    if (!drawer)
        return;
    Matrix4 m;
    if (relativeMatrix(relativeTo, transformFlags, m))
        center = m * center;

    // Turned away from the player; a level without one gets the text unturned.
    Quaternion orientation;
    const Handle<Coordinator> level = getAncestorOfType<Coordinator>();
    // The player is looked up relative to the collector's level; without a Coordinator ancestor
    // there is no lookup.
    Object* found = level.isValid()
                        ? getObjectByPath("Player/transform"_s, unchecked_handle_cast<Object>(level)).lookup().get()
                        : nullptr;
    if (TransformComponent* player = found ? dynamic_cast<TransformComponent*>(found) : nullptr)
        orientation = Quaternion(center - player->getPosition());
    drawer->addText(text, lineHeight, center, orientation);
}

// ---- the frame ------------------------------------------------------------------------------

void DebugCollectorComponent::doFrame() {
    // Drawers are emptied whether or not anything is drawn this frame, so
    // switching debug drawing off clears the screen.
    if (DebugLineGraphicsComponent* d = lineDrawer(lineDrawer3DPath()))
        d->clear();
    // Each lookup can log a drawer missing, once per path, even while debug drawing is off.
    if (DebugLineGraphicsComponent* d = lineDrawer(lineDrawer2DPath()))
        d->clear();
    if (DebugTextGraphicsComponent* d = textDrawer(textDrawer3DPath()))
        d->clear();
    if (DebugTextGraphicsComponent* d = textDrawer(textDrawer2DPath()))
        d->clear();

    GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>();
    // A missing configuration system counts as switched off, and the drawers stay empty.
    if (!config || !config->getDebugDrawEnabled())
        return;

    const Handle<Coordinator> level = getAncestorOfType<Coordinator>();
    // When the collector has no Coordinator ancestor, the handle is invalid and the walk returns
    // at once because it does not resolve.
    if (!config->getDebugDrawSystemsOnly())
        walkHierarchyForDebugDraw(unchecked_handle_cast<Object>(level));

    // Only the current level's collector walks the systems, so they are
    // asked once per frame however many levels collect.
    const Handle<Object> current = getObjectByPath("c:/"_s);
    // "c:/" resolves to the current level. Comparing ids lets only that level's collector walk the
    // systems.
    if (level.isValid() && current.getId() == level.getId()) {
        if (SystemSystem* registry = SystemSystem::getInstance())
            walkHierarchyForDebugDraw(registry->getHandle());
    }
}

void DebugCollectorComponent::walkHierarchyForDebugDraw(Handle<Object> c) {
    Object* obj = c.lookup().get();
    if (!obj)
        return;
    // The collector passes its own handle, and the object's add* calls append to this collector's
    // drawers.
    obj->applyDebugDraw(getTypedHandle());
    // applyDebugDraw may change the tree: walk a copy of the child list and
    // resolve every child anew.
    const Object::ChildList children = obj->getChildren();
    for (const Handle<Object>& child : children) {
        // Children that no longer resolve are skipped. checked_handle_cast is valid only for
        // Coordinators, so sub-levels are skipped too. The recursion depth equals the tree depth.
        if (!child.lookup() || checked_handle_cast<Coordinator>(child).isValid())
            continue;
        walkHierarchyForDebugDraw(child);
    }
}
