/*
 * Defaulted construction and destruction; the map name starts empty.
 */
#include "core/level/MapRootEntity.h"

MapRootEntity::MapRootEntity() = default;

MapRootEntity::~MapRootEntity() = default;
