/*
 * Two behaviour-tree actions walk an entity through its map's guide waypoints. Both find the
 * MapRootEntity above the entity and its "mapData"; one copies the next waypoint into the entity's
 * "path" target, and the other only advances the waypoint index.
 */
#include "game/map/GuideWaypoints.h"

#include "ai/path/PathComponent.h"
#include "core/level/Entity.h"
#include "core/level/MapRootEntity.h"
#include "game/map/MapDataComponent.h"

namespace {

// Null when the entity has no MapRootEntity ancestor, or when that map has no "mapData" component.
MapDataComponent* mapDataOf(const Entity& entity) {
    MapRootEntity* map = entity.getAncestorOfType<MapRootEntity>().lookup().get();
    return map ? map->getComponentAs<MapDataComponent>("mapData"_s).lookup().get() : nullptr;
}

}  // namespace

ActionStatus GuideGetNextWayPoint(Handle<Entity> hEntity) {
    Entity* entity = hEntity.lookup().get();
    if (!entity)
        return AS_InvalidHandle;
    PathComponent* path = entity->getComponentAs<PathComponent>("path"_s).lookup().get();
    // A missing "path" component also gives AS_InvalidHandle, and the map is not searched for.
    MapDataComponent* data = path ? mapDataOf(*entity) : nullptr;
    if (!data)
        return AS_InvalidHandle;
    const ErrorReturn<GridCell> next = data->getNextWaypoint();
    if (!next.code.succeeded())
        return AS_Failed;
    path->setPathTarget(next.value);
    return AS_Complete;
}

ActionStatus GuideWayPointReached(Handle<Entity> hEntity) {
    Entity* entity = hEntity.lookup().get();
    MapDataComponent* data = entity ? mapDataOf(*entity) : nullptr;
    if (!data)
        return AS_InvalidHandle;
    data->wayPointReached();
    return AS_Complete;
}
