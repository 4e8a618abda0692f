#pragma once

#include "core/base/String.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"

#include <cstdint>

class DebugCollectorComponent;
class TransformComponent;

// How a debug line ends: LS_LINE is the bare line, LS_VECTOR adds an arrow
// head at its tip.
enum LineShape : int32_t {
    LS_LINE = 0,
    LS_VECTOR = 1,
};

// What code that debug-draws sees of the debug-draw collector: the collector
// component of a level queues the lines it is given for the current frame and
// hands them to its drawers. The renderer's DebugCollectorComponent implements
// this interface; anything else that wants to receive debug lines (a test
// recorder, a headless dump) may implement it too.
//
// applyDebugDraw receives the collector as a Handle<DebugCollectorComponent>;
// resolve() turns that handle into this interface, so drawing code needs
// nothing of the component's own class.
class IDebugDrawCollector {
public:
    // Queues one line in screen space (2D) or in world space (3D), from
    // tailPos to tailPos + vector, in `color`. The points are taken relative
    // to the `relativeTo` transform under `transformFlags` (the transform
    // component's flags); the invalid handle means no transform. The line
    // lasts for the current frame.
    virtual void addVector2D(LineShape shape, Vec4 tailPos, Vec4 vector, Vec4 color,
                             Handle<TransformComponent> relativeTo = Handle<TransformComponent>(),
                             uint32_t transformFlags = 0) = 0;
    virtual void addVector3D(LineShape shape, Vec4 tailPos, Vec4 vector, Vec4 color,
                             Handle<TransformComponent> relativeTo = Handle<TransformComponent>(),
                             uint32_t transformFlags = 0) = 0;

    // The rest of the collector's vocabulary. A receiver that wants only
    // some of it overrides those; the others ignore what they are given.
    //
    // A line from `start` to `end` (LS_VECTOR adds an arrow head at `end`).
    virtual void addLine2D(LineShape shape, Vec4 start, Vec4 end, Vec4 color,
                           Handle<TransformComponent> relativeTo = Handle<TransformComponent>(),
                           uint32_t transformFlags = 0);
    virtual void addLine3D(LineShape shape, Vec4 start, Vec4 end, Vec4 color,
                           Handle<TransformComponent> relativeTo = Handle<TransformComponent>(),
                           uint32_t transformFlags = 0);
    // A line from tailPos - vector / 2 to tailPos + vector / 2.
    virtual void addCenteredVector2D(LineShape shape, Vec4 tailPos, Vec4 vector, Vec4 color,
                                     Handle<TransformComponent> relativeTo = Handle<TransformComponent>(),
                                     uint32_t transformFlags = 0);
    virtual void addCenteredVector3D(LineShape shape, Vec4 tailPos, Vec4 vector, Vec4 color,
                                     Handle<TransformComponent> relativeTo = Handle<TransformComponent>(),
                                     uint32_t transformFlags = 0);
    // A text centred on `center`, lines `lineHeight` high, turned by
    // `orientation`.
    virtual void addText2D(const String& text, Vec4 center, float lineHeight, Quaternion orientation = Quaternion(),
                           Handle<TransformComponent> relativeTo = Handle<TransformComponent>(),
                           uint32_t transformFlags = 0);
    virtual void addText3D(const String& text, Vec4 center, float lineHeight, Quaternion orientation = Quaternion(),
                           Handle<TransformComponent> relativeTo = Handle<TransformComponent>(),
                           uint32_t transformFlags = 0);
    // A world text turned to face away from the player.
    virtual void addTextBillboard(const String& text, Vec4 center, float lineHeight,
                                  Handle<TransformComponent> relativeTo = Handle<TransformComponent>(),
                                  uint32_t transformFlags = 0);

    // The collector behind the handle, or null when the handle does not
    // resolve or its object does not collect debug lines.
    static IDebugDrawCollector* resolve(const Handle<DebugCollectorComponent>& dcc);

protected:
    IDebugDrawCollector() = default;
    IDebugDrawCollector(const IDebugDrawCollector&) = default;
    IDebugDrawCollector& operator=(const IDebugDrawCollector&) = default;
    virtual ~IDebugDrawCollector();
};
