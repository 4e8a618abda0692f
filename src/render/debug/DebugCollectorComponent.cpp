#include "render/debug/DebugCollectorComponent.h"

#include "core/level/Coordinator.h"
#include "core/level/TransformComponent.h"
#include "core/system/GlobalConfigSystem.h"
#include "core/system/SystemSystem.h"

DebugCollectorComponent::DebugCollectorComponent() = default;

DebugCollectorComponent::~DebugCollectorComponent() = default;

void DebugCollectorComponent::addVector2D(LineShape, Vec4, Vec4, Vec4, Handle<TransformComponent>, uint32_t) {}

void DebugCollectorComponent::addVector3D(LineShape, Vec4, Vec4, Vec4, Handle<TransformComponent>, uint32_t) {}

void DebugCollectorComponent::doFrame() {
    GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>();
    if (!config || !config->getDebugDrawEnabled())
        return;

    const Handle<Coordinator> level = getAncestorOfType<Coordinator>();
    if (!config->getDebugDrawSystemsOnly())
        walkHierarchyForDebugDraw(unchecked_handle_cast<Object>(level));

    // Only the current level's collector walks the systems, so they are
    // asked once per frame however many levels collect.
    const Handle<Object> current = getObjectByPath("c:/"_s);
    if (level.isValid() && current.getId() == level.getId()) {
        if (SystemSystem* registry = SystemSystem::getInstance())
            walkHierarchyForDebugDraw(registry->getHandle());
    }
}

void DebugCollectorComponent::walkHierarchyForDebugDraw(Handle<Object> c) {
    Object* obj = c.lookup().get();
    if (!obj)
        return;
    obj->applyDebugDraw(getTypedHandle());
    // applyDebugDraw may change the tree: walk a copy of the child list and
    // resolve every child anew.
    const Object::ChildList children = obj->getChildren();
    for (const Handle<Object>& child : children) {
        if (!child.lookup() || checked_handle_cast<Coordinator>(child).isValid())
            continue;
        walkHierarchyForDebugDraw(child);
    }
}
