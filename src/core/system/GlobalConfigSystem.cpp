/*
 * Builds the configuration record with each setting named in the constructor's list, and supplies
 * System hooks that do nothing.
 */
#include "core/system/GlobalConfigSystem.h"

// Every flag is set here explicitly, since bool members left out of this list would hold
// indeterminate values.
GlobalConfigSystem::GlobalConfigSystem()
    : debugDrawEnabled(false),
      debugDrawTransformAxesEnabled(false),
      debugDrawPathInfoEnabled(false),
      debugDrawFlockInfoEnabled(false),
      debugDrawSteerInfoEnabled(false),
      debugDrawHitBoxes(false),
      debugDrawLightVolumes(false),
      debugDrawPathfindingData(false),
      debugDrawGridsEnabled(false),
      consoleEnabled(false),
      debugFlowFieldInfluenceInfoEnabled(false),
      debugDrawSystemsOnly(false),
      debugDrawViewerFrustums(false),
      debugDrawPartitioningGrid(false),
      defaultSceneAmbient(0.2f) {}

GlobalConfigSystem::~GlobalConfigSystem() = default;

void GlobalConfigSystem::systemStartup() {}

void GlobalConfigSystem::systemShutdown() {}

// An empty list, so the registry builds no other system before this one.
System::DependencyList GlobalConfigSystem::systemDependencies() {
    return DependencyList();
}
