/*
 * Forwards each cell query to the grid its handle names. The handle is resolved again on every
 * call, and the code falls back to a sentinel value or an error code when the grid is gone. The
 * grid-space distances use only the two cells' integer coordinates and never touch a grid.
 */
#include "ai/path/GridCell.h"

#include "ai/path/SquareGrid.h"

#include <cmath>
#include <cstdlib>
#include <limits>

bool GridCell::isValid() const {
    SquareGrid* g = grid.lookup().get();
    return g && g->isCellInBounds(x, z);
}

Vec4 GridCell::getWorldCoords() const {
    SquareGrid* g = grid.lookup().get();
    // The integer indices are passed as floats to the grid's coordinate conversion.
    return g ? g->getCellWorldCoords(static_cast<float>(x), static_cast<float>(z)) : INVALID_GRID_VALUE;
}

Vec4 GridCell::getValue() const {
    SquareGrid* g = grid.lookup().get();
    return g ? g->getCellValue(x, z) : INVALID_GRID_VALUE;
}

ErrorCode GridCell::setValue(const Vec4& value) const {
    SquareGrid* g = grid.lookup().get();
    return g ? g->setCellValue(x, z, value) : ErrorCode(ErrorCode::BAD_HANDLE);
}

float GridCell::getFloatValue(size_t idx) const {
    SquareGrid* g = grid.lookup().get();
    return g ? g->getCellFloatValue(x, z, idx) : std::numeric_limits<float>::quiet_NaN();
}

ErrorCode GridCell::setFloatValue(float value) const {
    // Writes component 0, the same component getFloatValue reads by default.
    return setFloatValue(0, value);
}

ErrorCode GridCell::setFloatValue(size_t idx, float value) const {
    SquareGrid* g = grid.lookup().get();
    return g ? g->setCellFloatValue(x, z, idx, value) : ErrorCode(ErrorCode::BAD_HANDLE);
}

GridCell GridCell::getNeighbor(int32_t i) const {
    SquareGrid* g = grid.lookup().get();
    return g ? g->getCellNeighbor(x, z, i) : GridCell();
}

HexCont GridCell::getValidNeighbors() const {
    SquareGrid* g = grid.lookup().get();
    return g ? g->getCellValidNeighbors(x, z) : HexCont();
}

// Counts cells and ignores which grid each cell names: (1, 2) to (4, 0) gives 3 + 2 = 5.
int GridCell::gridManhattanDistance(const GridCell& rhs) const {
    return std::abs(x - rhs.x) + std::abs(z - rhs.z);
}

float GridCell::gridDistanceSquared(const GridCell& rhs) const {
    float dx = static_cast<float>(x - rhs.x), dz = static_cast<float>(z - rhs.z);
    return dx * dx + dz * dz;
}

// For the same pair this is sqrt(9 + 4), about 3.61.
float GridCell::gridDistance(const GridCell& rhs) const {
    return std::sqrt(gridDistanceSquared(rhs));
}

float GridCell::worldManhattanDistance(const GridCell& rhs) const {
    // Uses only x and z of the world positions and ignores height. A cell whose grid is gone
    // contributes INVALID_GRID_VALUE's coordinates.
    Vec4 a = getWorldCoords(), b = rhs.getWorldCoords();
    return std::fabs(a.x - b.x) + std::fabs(a.z - b.z);
}

float GridCell::worldDistanceSquared(const GridCell& rhs) const {
    Vec4 a = getWorldCoords(), b = rhs.getWorldCoords();
    float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

float GridCell::worldDistance(const GridCell& rhs) const {
    return std::sqrt(worldDistanceSquared(rhs));
}
