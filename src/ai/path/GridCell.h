#pragma once

#include "core/base/ErrorCode.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class SquareGrid;
class GridCell;

// A sequence of cells: paths, waypoint lists and neighbour lists.
typedef std::vector<GridCell> HexCont;
typedef HexCont::iterator HexContIt;
typedef HexCont::const_iterator const_HexContIt;

// Names one cell (x, z) of one grid. A plain value: it keeps nothing alive
// and checks nothing when built, so it may lie outside its grid or name a
// grid that has died; the reads then answer INVALID_GRID_VALUE (or NaN) and
// the writes BAD_HANDLE or OUT_OF_BOUNDS. The default cell names no grid and
// is (-1, -1).
class GridCell {
public:
    GridCell() : x(-1), z(-1) {}
    GridCell(int x_, int z_, const Handle<SquareGrid>& grid_) : grid(grid_), x(x_), z(z_) {}

    // Equal with the same x, z and grid.
    bool operator==(const GridCell& rhs) const { return x == rhs.x && z == rhs.z && grid == rhs.grid; }
    bool operator!=(const GridCell& rhs) const { return !(*this == rhs); }

    int getX() const { return x; }
    int getZ() const { return z; }
    Handle<SquareGrid> getGrid() const { return grid; }

    // The grid resolves and the cell lies inside it.
    bool isValid() const;
    Vec4 getWorldCoords() const;
    Vec4 getValue() const;
    ErrorCode setValue(const Vec4& value) const;
    float getFloatValue(size_t idx = 0) const;
    ErrorCode setFloatValue(float value) const;
    ErrorCode setFloatValue(size_t idx, float value) const;
    GridCell getNeighbor(int32_t i) const;
    HexCont getValidNeighbors() const;

    int gridManhattanDistance(const GridCell& rhs) const;
    float gridDistanceSquared(const GridCell& rhs) const;
    float gridDistance(const GridCell& rhs) const;
    float worldManhattanDistance(const GridCell& rhs) const;
    float worldDistanceSquared(const GridCell& rhs) const;
    float worldDistance(const GridCell& rhs) const;

private:
    Handle<SquareGrid> grid;
    int32_t x;
    int32_t z;
};
