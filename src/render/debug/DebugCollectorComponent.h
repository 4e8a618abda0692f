#pragma once

#include "core/base/String.h"
#include "core/debug/IDebugDrawCollector.h"
#include "core/level/SimpleComponent.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>
#include <vector>

class DebugLineGraphicsComponent;
class DebugTextGraphicsComponent;
class TransformComponent;

// Shapes of debug markers that scripts may name; no drawing call takes one.
enum LineMeshShape : int32_t {
    LMS_BOX = 0,
    LMS_SPHERE = 1,
    LMS_STAR = 2,
};

// The level's entry point for debug geometry (key "debugDrawCollector"; its
// SimpleManager runs just before the renderer's manager, also while the level
// is stopped). It owns no geometry: each call finds one of four drawers by a
// path relative to itself and appends to it:
//
//   "../lineDrawer/graphics2"    world lines   (addLine3D, addVector3D, addCenteredVector3D)
//   "../lineDrawer2D/graphics2"  screen lines  (addLine2D, addVector2D, addCenteredVector2D)
//   "../textDrawer/graphics2"    world texts   (addText3D, addTextBillboard)
//   "../textDrawer2D/graphics2"  screen texts  (addText2D)
//
// ".." is the collector's entity. World and screen differ only in the drawer:
// the coordinates are stored as given, and the drawer's scene layer decides
// how they are seen.
//
// Once per frame it empties the four drawers and, when debug drawing is
// switched on in the global configuration, asks every object of its level
// and, for the current level, every system to submit its debug geometry for
// that frame (applyDebugDraw with this collector). Geometry submitted before
// the collector's frame step is therefore dropped.
//
// Points given relative to a transform are taken through that transform's
// world matrix (under the given flags); a point's w decides whether the
// translation applies (1 for points, 0 for directions). A drawer missing from
// its path is reported once and its geometry skipped.
class DebugCollectorComponent : public SimpleComponent, public IDebugDrawCollector {
    ENABLE_REFLECTOR_AND_DC(DebugCollectorComponent)
public:
    void addLine3D(LineShape shape, Vec4 start, Vec4 end, Vec4 color,
                   Handle<TransformComponent> relativeTo = Handle<TransformComponent>(),
                   uint32_t transformFlags = 0) override;
    // From tailPos to tailPos + vector.
    void addVector3D(LineShape shape, Vec4 tailPos, Vec4 vector, Vec4 color,
                     Handle<TransformComponent> relativeTo = Handle<TransformComponent>(),
                     uint32_t transformFlags = 0) override;
    // From tailPos - vector / 2 to tailPos + vector / 2.
    void addCenteredVector3D(LineShape shape, Vec4 tailPos, Vec4 vector, Vec4 color,
                             Handle<TransformComponent> relativeTo = Handle<TransformComponent>(),
                             uint32_t transformFlags = 0) override;
    void addLine2D(LineShape shape, Vec4 start, Vec4 end, Vec4 color,
                   Handle<TransformComponent> relativeTo = Handle<TransformComponent>(),
                   uint32_t transformFlags = 0) override;
    void addVector2D(LineShape shape, Vec4 tailPos, Vec4 vector, Vec4 color,
                     Handle<TransformComponent> relativeTo = Handle<TransformComponent>(),
                     uint32_t transformFlags = 0) override;
    void addCenteredVector2D(LineShape shape, Vec4 tailPos, Vec4 vector, Vec4 color,
                             Handle<TransformComponent> relativeTo = Handle<TransformComponent>(),
                             uint32_t transformFlags = 0) override;
    void addText2D(const String& text, Vec4 center, float lineHeight, Quaternion orientation = Quaternion(),
                   Handle<TransformComponent> relativeTo = Handle<TransformComponent>(),
                   uint32_t transformFlags = 0) override;
    void addText3D(const String& text, Vec4 center, float lineHeight, Quaternion orientation = Quaternion(),
                   Handle<TransformComponent> relativeTo = Handle<TransformComponent>(),
                   uint32_t transformFlags = 0) override;
    // A world text whose +z axis points from the player ("Player/transform"
    // of the level) to the text; unturned when the level has no player.
    void addTextBillboard(const String& text, Vec4 center, float lineHeight,
                          Handle<TransformComponent> relativeTo = Handle<TransformComponent>(),
                          uint32_t transformFlags = 0) override;

    // The line core: LS_LINE is one segment; LS_VECTOR adds a square
    // pyramid head 0.2 long and 0.1 wide with its apex at `end` and shortens
    // the shaft to meet it, or draws a star at `start` when the vector is
    // shorter than 0.001. Another shape is reported and draws nothing.
    void addLine(const String& component, LineShape shape, Vec4 start, Vec4 end, Vec4 color,
                 Handle<TransformComponent> relativeTo, uint32_t transformFlags);
    // The text core: the centre through the transform, the orientation
    // composed after the transform's own.
    void addText(const String& component, const String& text, Vec4 center, float lineHeight, Quaternion orientation,
                 Handle<TransformComponent> relativeTo, uint32_t transformFlags);

    // Empties the drawers; then, when debugDrawEnabled is set, walks the
    // collector's level (unless debugDrawSystemsOnly is set) and, when that
    // level is the current one, the system tree.
    void doFrame() override;
    // Calls applyDebugDraw with this collector on `c` and, depth first in
    // child order, on its descendants; sub-levels (Coordinator children) are
    // not entered. Nothing when `c` does not resolve.
    void walkHierarchyForDebugDraw(Handle<Object> c);

protected:
    DebugCollectorComponent();
    ~DebugCollectorComponent() override;

private:
    DebugLineGraphicsComponent* lineDrawer(const String& path);
    DebugTextGraphicsComponent* textDrawer(const String& path);
    // Logs a drawer path that does not resolve, once per path.
    void reportMissing(const String& path);

    std::vector<String> reportedMissing;
};
