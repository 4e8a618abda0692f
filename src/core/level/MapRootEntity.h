#pragma once

#include "core/base/String.h"
#include "core/level/Entity.h"
#include "reflection/runtime/EnableReflector.h"

// The root object of one loaded map: the map's objects hang below it, and
// code that works in map coordinates finds its map as the nearest
// MapRootEntity above it (getAncestorOfType<MapRootEntity>()).
class MapRootEntity : public Entity {
    ENABLE_REFLECTOR_AND_DC(MapRootEntity)
public:
    // The name of the map this root stands for; empty until a script sets it.
    String getMapName() const { return mapName; }
    void setMapName(String val) { mapName = val; }

protected:
    MapRootEntity();
    ~MapRootEntity() override;

private:
    String mapName;
};
