#pragma once

#include "ai/bt/BTTask.h"
#include "core/object/Handle.h"

class Entity;

// The guide's walk along its map's waypoints, for behaviour-tree leaves and
// scripts (reached by name). Both resolve the entity, then the map it stands
// in, then the map's "mapData"; the first that does not resolve gives
// AS_InvalidHandle and changes nothing.

// Points the entity's "path" component at the map's next guide waypoint
// (AS_Complete) without asking for a path; AS_Failed, the target untouched,
// once the waypoints are used up.
ActionStatus GuideGetNextWayPoint(Handle<Entity> hEntity);
// Moves the map on to its next guide waypoint, with no distance test and no
// upper bound (AS_Complete).
ActionStatus GuideWayPointReached(Handle<Entity> hEntity);
