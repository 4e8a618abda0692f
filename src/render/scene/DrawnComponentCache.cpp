#include "render/scene/DrawnComponentCache.h"

#include "core/base/String.h"
#include "core/level/Entity.h"
#include "physics/shapes/BoundingVolume.h"

GraphicsComponent2* DrawnComponentCache::drawnComponentOf(BoundingVolume& volume) {
    static const String graphicsKey = "graphics2"_s;
    Handle<Object> owner = volume.getParent();
    if (volume.getIsPartitioningDummy()) {
        const Object* dummyEntity = owner.lookup().get();
        if (!dummyEntity)
            return nullptr;
        owner = dummyEntity->getParent();
    }
    // While the volume keeps its owner the kept handle is the answer
    // (resolving to nothing once the component dies; no class test needed).
    if (owner.isValid() && volume.getFoundOwner() == owner.getId())
        return unchecked_handle_cast<GraphicsComponent2>(volume.getFoundComponent()).lookupNoCheck().get();
    const Entity* entity = unchecked_handle_cast<Entity>(owner).lookup().get();
    if (!entity)
        return nullptr;
    const Handle<AbstractComponent> found = entity->getComponent(graphicsKey);
    GraphicsComponent2* c = unchecked_handle_cast<GraphicsComponent2>(found).lookup().get();
    // An entity without the component may still be given one: only a found
    // component is kept.
    if (c)
        volume.setFound(owner.getId(), found);
    return c;
}

GraphicsComponent2* DrawnComponentCache::keep(GridEntry& entry) {
    // The volume must still resolve; a component kept before is what
    // drawnComponentOf found for it.
    BoundingVolume* volume = entry.lookup().get();
    if (!volume)
        return nullptr;
    GraphicsComponent2* c = nullptr;
    if (entry.kept.isValid())
        c = unchecked_handle_cast<GraphicsComponent2>(entry.kept).lookupNoCheck().get();
    if (!c)
        c = drawnComponentOf(*volume);
    if (!c)
        return nullptr;
    entry.kept = unchecked_handle_cast<AbstractComponent>(c->getTypedHandle());
    entry.keptIndex = c->cullingRecordIndex();
    return c;
}
