#pragma once

#include "core/debug/IDebugDrawCollector.h"
#include "core/level/SimpleComponent.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>

class TransformComponent;

// The level's entry point for debug geometry (key "debugDrawCollector"; its
// SimpleManager runs just before the renderer's manager, also while the level
// is stopped). Once per frame it asks every object of its level, and for the
// current level every system, to submit its debug geometry for that frame
// (applyDebugDraw with this collector), when debug drawing is switched on in
// the global configuration.
//
// The lines it is given go to the line drawers of its entity; until the
// drawers exist, lines are accepted and dropped.
class DebugCollectorComponent : public SimpleComponent, public IDebugDrawCollector {
    ENABLE_REFLECTOR_AND_DC(DebugCollectorComponent)
public:
    // Queues one line in screen space, from tailPos to tailPos + vector.
    void addVector2D(LineShape shape, Vec4 tailPos, Vec4 vector, Vec4 color,
                     Handle<TransformComponent> relativeTo = Handle<TransformComponent>(),
                     uint32_t transformFlags = 0) override;
    // Queues one line in world space, from tailPos to tailPos + vector.
    void addVector3D(LineShape shape, Vec4 tailPos, Vec4 vector, Vec4 color,
                     Handle<TransformComponent> relativeTo = Handle<TransformComponent>(),
                     uint32_t transformFlags = 0) override;
    // When debugDrawEnabled is set: walks the collector's level (unless
    // debugDrawSystemsOnly is set) and, when that level is the current one,
    // the system tree.
    void doFrame() override;
    // Calls applyDebugDraw with this collector on `c` and, depth first in
    // child order, on its descendants; sub-levels (Coordinator children) are
    // not entered. Nothing when `c` does not resolve.
    void walkHierarchyForDebugDraw(Handle<Object> c);

protected:
    DebugCollectorComponent();
    ~DebugCollectorComponent() override;
};
