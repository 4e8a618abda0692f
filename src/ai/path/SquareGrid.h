#pragma once

#include "ai/path/GridCell.h"
#include "core/base/ErrorCode.h"
#include "core/level/AbstractComponent.h"
#include "core/level/IHeightField.h"
#include "core/level/TransformComponent.h"
#include "core/math/Matrix4.h"
#include "core/math/Vector.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class DebugCollectorComponent;

// A read of a cell that a grid does not hold: four quiet NaNs.
extern const Vec4 INVALID_GRID_VALUE;

// A regular grid of square cells over the XZ plane of its entity, one Vec4
// per cell (row-major: cell (x, z) is element cols * z + x). The entity's
// "transform" gives the grid's place and extent (scale.x by scale.z world
// units); the cell size stays cellSize in the world whatever the scale.
// Cell (x, z) is centred at ((x - cols/2) * cellSize, 0, (z - rows/2) *
// cellSize) in model space. The grid does not interpret its values.
//
// Every access from scripts is bounds-checked; a cell size that is not
// positive is refused, and a grid is never sized beyond kMaxCells.
class SquareGrid : public AbstractComponent, public IHeightField {
    ENABLE_REFLECTOR_AND_DC(SquareGrid)
public:
    enum Neighbor : int32_t {
        RIGHT = 0,
        UP_RIGHT = 1,
        UP = 2,
        UP_LEFT = 3,
        LEFT = 4,
        DOWN_LEFT = 5,
        DOWN = 6,
        DOWN_RIGHT = 7,
        NUM_NEIGHBORS = 8,
    };
    enum ValueRepresentation : int32_t {
        HEIGHTFIELD = 0,
        VECTORFIELD = 1,
        COLORFIELD = 2,
    };
    // The most cells a grid is sized to (4096 x 4096).
    static constexpr int64_t kMaxCells = int64_t(4096) * 4096;

    // Final, so the grid's own loops call them directly.
    int getGridRows() const final { return rows; }
    int getGridCols() const final { return cols; }
    // A value that is not positive (or not a number) is refused with a
    // warning; the cells are rebuilt at the next updateSize.
    void setCellSize(float value);
    float getCellSize() const final { return cellSize; }
    // Re-derives rows and cols from the transform's scale and rebuilds the
    // cells, keeping the values of the overlap. Without a transform the
    // configuration is broken: a critical report.
    void updateSize();
    void onLoadComplete() override;

    bool isCellInBounds(int x, int z) const { return x >= 0 && z >= 0 && x < cols && z < rows; }
    Vec4 getCellValue(int x, int z) const final;
    ErrorCode setCellValue(int x, int z, const Vec4& value);
    float getCellFloatValue(int x, int z, size_t idx = 0) const;
    ErrorCode setCellFloatValue(int x, int z, float value);
    ErrorCode setCellFloatValue(int x, int z, size_t idx, float value);
    // The cell's value (INVALID_GRID_VALUE outside the grid): the checked
    // form of the reference for scripts.
    Vec4 getCellRef(int x, int z) const { return getCellValue(x, z); }
    // The cell's storage for engine code, or null outside the grid.
    Vec4* cellData(int x, int z) { return isCellInBounds(x, z) ? &grid[index(x, z)] : nullptr; }
    const Vec4* cellData(int x, int z) const { return isCellInBounds(x, z) ? &grid[index(x, z)] : nullptr; }

    GridCell getCell(int x, int z) const { return GridCell(x, z, getTypedHandle()); }
    // The neighbour in direction i, inside the grid or not; the invalid cell
    // (reported) for a direction outside 0..7.
    GridCell getCellNeighbor(int x, int z, int32_t i) const;
    // The neighbours inside the grid, in Neighbor order.
    HexCont getCellValidNeighbors(int x, int z) const;
    // The cell under a point (coords.w ignored); no bounds test.
    GridCell getCellFromPoint(Vec4 coords, unsigned flags = TransformComponent::INTO_NATIVE_SPACE) const;
    Vec4 getCellWorldCoords(float x, float z) const;
    Vec4 getCellWorldCoords(int x, int z) const {
        return getCellWorldCoords(static_cast<float>(x), static_cast<float>(z));
    }
    Vec4 getCellModelCoords(float x, float z) const;
    Vec4 calcCellWorldCoords(const Matrix4& txfrmMat, float x, float z) const;
    Matrix4 getTransformationMatrix(unsigned flags = TransformComponent::INTO_NATIVE_SPACE) const;
    void applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) override;

    // A radius in whole cells (truncated), for the square of cells about a
    // cell: -1 for a negative or undefined radius, and never more than the
    // grid's cols + rows, so a huge radius visits the grid and no more.
    int cellRadius(float radius) const;

    // The offsets (dx, dz) of the eight directions.
    static const int neighborOffsets[NUM_NEIGHBORS][2];

protected:
    SquareGrid();
    ~SquareGrid() override;

private:
    size_t index(int x, int z) const { return static_cast<size_t>(cols) * z + x; }
    // The transform sibling; a critical report when there is none.
    TransformComponent& transform() const;

    int32_t rows;
    int32_t cols;
    float cellSize;
    std::vector<Vec4> grid;
    Vec4 debugColor0;
    Vec4 debugColor1;
};

// Component 0 of the cell's value is 0.0 (a missing grid or a cell outside
// it reads NaN: not walkable).
bool isWalkable(const GridCell& cell);
