/*
 * Defines MapRootEntity's defaulted constructor and destructor out of line.
 */
#include "core/MapRootEntity.h"

MapRootEntity::MapRootEntity() = default;

MapRootEntity::~MapRootEntity() = default;
