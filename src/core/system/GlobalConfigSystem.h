#pragma once

#include "core/system/System.h"
#include "reflection/runtime/EnableReflector.h"

// The program-wide developer switches: which debug drawings are shown,
// whether the developer console may be opened, and the ambient light level
// that every new level starts with. A plain record of reflected properties:
// the configuration script (and any other script) sets them, and the code
// that draws or opens the console reads them through the registry each time,
// so a change takes effect on the next frame. All switches start off; the
// ambient level starts at 0.2.
class GlobalConfigSystem : public System {
    ENABLE_REFLECTOR_AND_DC(GlobalConfigSystem)
public:
    // Master switch of the debug-draw collector: when false nothing is debug-drawn.
    bool getDebugDrawEnabled() const { return debugDrawEnabled; }
    void setDebugDrawEnabled(bool val) { debugDrawEnabled = val; }
    // Transform components draw their axes.
    bool getDebugDrawTransformAxesEnabled() const { return debugDrawTransformAxesEnabled; }
    void setDebugDrawTransformAxesEnabled(bool val) { debugDrawTransformAxesEnabled = val; }
    // Path components draw their paths.
    bool getDebugDrawPathInfoEnabled() const { return debugDrawPathInfoEnabled; }
    void setDebugDrawPathInfoEnabled(bool val) { debugDrawPathInfoEnabled = val; }
    // Flocking components draw their state.
    bool getDebugDrawFlockInfoEnabled() const { return debugDrawFlockInfoEnabled; }
    void setDebugDrawFlockInfoEnabled(bool val) { debugDrawFlockInfoEnabled = val; }
    // Steering components draw their state.
    bool getDebugDrawSteerInfoEnabled() const { return debugDrawSteerInfoEnabled; }
    void setDebugDrawSteerInfoEnabled(bool val) { debugDrawSteerInfoEnabled = val; }
    // Bounding volumes draw themselves.
    bool getDebugDrawHitBoxes() { return debugDrawHitBoxes; }
    void setDebugDrawHitBoxes(bool val) { debugDrawHitBoxes = val; }
    // Lights and decals draw their volumes.
    bool getDebugDrawLightVolumes() const { return debugDrawLightVolumes; }
    void setDebugDrawLightVolumes(bool val) { debugDrawLightVolumes = val; }
    // Map data draws its path-finding data.
    bool getDebugDrawPathfindingData() { return debugDrawPathfindingData; }
    void setDebugDrawPathfindingData(bool val) { debugDrawPathfindingData = val; }
    // Square grids draw themselves.
    bool getDebugDrawGridsEnabled() const { return debugDrawGridsEnabled; }
    void setDebugDrawGridsEnabled(bool val) { debugDrawGridsEnabled = val; }
    // The console key opens and closes the console only while this is set.
    bool getConsoleEnabled() const { return consoleEnabled; }
    void setConsoleEnabled(bool val) { consoleEnabled = val; }
    // Flow-field movement and influencers draw themselves.
    bool getDebugFlowFieldInfluenceInfoEnabled() const { return debugFlowFieldInfluenceInfoEnabled; }
    void setDebugFlowFieldInfluenceInfoEnabled(bool val) { debugFlowFieldInfluenceInfoEnabled = val; }
    // The collector skips the level's objects and collects only what systems draw.
    bool getDebugDrawSystemsOnly() const { return debugDrawSystemsOnly; }
    void setDebugDrawSystemsOnly(bool val) { debugDrawSystemsOnly = val; }
    // Viewers (cameras) draw their frustums.
    bool getDebugDrawViewerFrustums() const { return debugDrawViewerFrustums; }
    void setDebugDrawViewerFrustums(bool val) { debugDrawViewerFrustums = val; }
    // The partitioning grid draws itself.
    bool getDebugDrawPartitioningGrid() const { return debugDrawPartitioningGrid; }
    void setDebugDrawPartitioningGrid(bool val) { debugDrawPartitioningGrid = val; }
    // Copied by the renderer's graphics manager when it is added to a level.
    float getDefaultSceneAmbient() const { return defaultSceneAmbient; }
    void setDefaultSceneAmbient(float val) { defaultSceneAmbient = val; }

    // Nothing to start or stop; no dependencies, no updaters.
    void systemStartup() override;
    void systemShutdown() override;
    DependencyList systemDependencies() override;

private:
    GlobalConfigSystem();
    ~GlobalConfigSystem() override;

    bool debugDrawEnabled;
    bool debugDrawTransformAxesEnabled;
    bool debugDrawPathInfoEnabled;
    bool debugDrawFlockInfoEnabled;
    bool debugDrawSteerInfoEnabled;
    bool debugDrawHitBoxes;
    bool debugDrawLightVolumes;
    bool debugDrawPathfindingData;
    bool debugDrawGridsEnabled;
    bool consoleEnabled;
    bool debugFlowFieldInfluenceInfoEnabled;
    bool debugDrawSystemsOnly;
    bool debugDrawViewerFrustums;
    bool debugDrawPartitioningGrid;
    float defaultSceneAmbient;
};
