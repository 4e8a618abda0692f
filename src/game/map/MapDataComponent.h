#pragma once

#include "ai/path/GridCell.h"
#include "core/base/ErrorCode.h"
#include "core/base/String.h"
#include "core/level/SimpleComponent.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>

class DebugCollectorComponent;
class PartitioningGrid;
class SquareGrid;

// The map root's own data (component key "mapData"): builds and sizes the
// map's auxiliary children, the entities directly under the map root whose
// names begin with ".MapData_", and keeps the guide waypoints an AI walks
// through.
//
// When the map has loaded it creates ".MapData_mainPathGrid" (the path grid
// at ".MapData_mainPathGrid/grid", following the map root), the partitioning
// grid at ".MapData_partitioningGrid/partitioning", and the floor and
// ceiling built by the patterns "Floor" and "Ceiling" of
// "objects.GameObjects"; then updateSize fits every ".MapData_" child to the
// map's extent, the scale of the map root's "transform". The editor calls
// updateSize again after it moves or resizes a map.
class MapDataComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(MapDataComponent)
public:
    // Nothing: the component works when the map loads and when asked.
    void doFrame() override;
    // Adds 1 to the index of the next waypoint, with no upper bound.
    void wayPointReached();
    // Whether the player changed cell; nothing in the game sets it.
    bool hasPlayerMoved() const { return playerMovedHex; }
    // The cell size of every auxiliary path grid (0.5 after construction).
    float getGridCellSize() const { return gridCellSize; }
    // Takes effect on the grids at the next updateSize.
    void setGridCellSize(float val) { gridCellSize = val; }
    // Fits every ".MapData_" child of the map to the map's extent: each
    // "transform" takes the map's scale; the floor's and the ceiling's
    // "parentFollower" (exact names) take their offsets below and above the
    // map and place the child at once; each "grid" gets gridCellSize and is
    // resized; each "partitioning" gets cell size 3 with the map's scale as
    // its size and the map's position as its centre; each "boundingVolume"
    // takes the map's scale as its hit box. Nothing without a map transform.
    void updateSize();
    // With the path-finding switch of the global configuration on: a short
    // white line at height 5 over every cell of the main path grid whose
    // first value is not 0.
    void applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) override;
    // Creates the main path grid, the partitioning grid, the floor and the
    // ceiling, then runs updateSize. A Python error from the floor or
    // ceiling pattern is reported and the rest still happens.
    void onLoadComplete() override;
    // A new auxiliary path-grid entity under the map: "transform",
    // "parentFollower" (a ParentFollowerComponent at zero offsets) and
    // "grid", each loaded in turn. Invalid (the half-built entity murdered)
    // when a component cannot be made.
    Handle<SquareGrid> constructGrid(const String& name);
    // A new auxiliary entity under the map holding only a "partitioning"
    // grid (loaded through onLoadBegin). Invalid as above.
    Handle<PartitioningGrid> constructPartitioning(const String& name);

    // The waypoint at the next index, not advancing: MAP_DATA_ERROR with the
    // invalid cell when the list is used up.
    ErrorReturn<GridCell> getNextWaypoint() const;
    // Appends the cells in order; the list is not cleared and the index stays.
    void setGuideWaypoints(const HexCont& waypoints);
    // The player's cell when it is valid, else MAP_DATA_ERROR with the
    // invalid cell.
    ErrorReturn<GridCell> getPlayerHex() const;
    uint32_t getNextWayPointIndex() const { return nextWayPoint; }
    const HexCont& getGuideWaypoints() const { return guideWaypoints; }

protected:
    MapDataComponent();
    ~MapDataComponent() override;

private:
    HexCont guideWaypoints;
    uint32_t nextWayPoint;
    GridCell playerCell;
    bool playerMovedHex;
    float gridCellSize;
};
