/*
 * Stores the cells and maps between cell indices, model space and world space through the
 * "transform" sibling. updateSize derives rows and cols from the transform's scale over cellSize
 * and rebuilds the storage, so a new cell size counts only from that call; onLoadComplete runs it
 * once after loading. Each read or write by coordinates tests bounds first: reads outside give
 * NaN, writes give OUT_OF_BOUNDS. The world mapping omits the transform's scale, so the scale sets
 * how many cells there are while each cell stays cellSize wide.
 */
#include "ai/path/SquareGrid.h"

#include "core/base/Assertions.h"
#include "core/base/Check.h"
#include "core/base/Logger.h"
#include "core/debug/IDebugDrawCollector.h"
#include "core/level/Entity.h"
#include "core/system/GlobalConfigSystem.h"
#include "core/system/SystemSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

const Vec4 INVALID_GRID_VALUE(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN());

// Indexed by Neighbor: UP is -z and DOWN is +z, and the eight directions go round in turn, each
// diagonal between its two sides.
const int SquareGrid::neighborOffsets[NUM_NEIGHBORS][2] = {
    {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1},
};

namespace {
// Any idx above 2 yields w, so callers reject idx > 3 before calling.
float component(const Vec4& v, size_t idx) {
    switch (idx) {
        case 0:
            return v.x;
        case 1:
            return v.y;
        case 2:
            return v.z;
        default:
            return v.w;
    }
}
void setComponent(Vec4& v, size_t idx, float value) {
    switch (idx) {
        case 0:
            v.x = value;
            break;
        case 1:
            v.y = value;
            break;
        case 2:
            v.z = value;
            break;
        default:
            v.w = value;
            break;
    }
}
}  // namespace

SquareGrid::SquareGrid() : rows(0), cols(0), cellSize(1.0f) {}

SquareGrid::~SquareGrid() = default;

TransformComponent& SquareGrid::transform() const {
    TransformComponent* t = getSiblingAs<TransformComponent>("transform"_s).lookup().get();
    if (!t)
        KV_FATAL("SquareGrid requires a transform sibling");
    return *t;
}

void SquareGrid::setCellSize(float value) {
    KV_CHECK_LOG(value > 0.0f && std::isfinite(value), Logger_::I_WARNING, ,
                 "SquareGrid: a cell size must be positive; the size is kept.");
    cellSize = value;
}

void SquareGrid::updateSize() {
    Vec4 scale = transform().getScale();
    // Truncation drops partial cells: scale.x 10.5 with cellSize 2 gives 5 columns. A negative or
    // NaN quotient fails c >= 0 and becomes 0.
    float inv = 1.0f / cellSize;
    double c = std::trunc(static_cast<double>(scale.x) * inv);
    double r = std::trunc(static_cast<double>(scale.z) * inv);
    if (!(c >= 0.0))
        c = 0.0;
    if (!(r >= 0.0))
        r = 0.0;
    // Compared in double, so a huge scale is measured before any conversion to int32_t.
    KV_CHECK_LOG(!(c * r > static_cast<double>(kMaxCells) || c > static_cast<double>(kMaxCells) ||
                   r > static_cast<double>(kMaxCells)),
                 Logger_::I_ERROR, ,
                 "SquareGrid: the transform's scale asks for more cells than a grid may hold; the "
                 "grid keeps its size.");
    int32_t newCols = static_cast<int32_t>(c);
    int32_t newRows = static_cast<int32_t>(r);
    // The old cells are swapped out because the row stride changes; the overlap is copied row by
    // row. From 4 cols by 3 rows to 2 cols by 5 rows, columns 0-1 of rows 0-2 are kept and the
    // rest are zero.
    std::vector<Vec4> old;
    old.swap(grid);
    grid.assign(static_cast<size_t>(newCols) * static_cast<size_t>(newRows), Vec4(0.0f, 0.0f, 0.0f, 0.0f));
    const int32_t keepRows = std::min(rows, newRows);
    const int32_t keepCols = std::min(cols, newCols);
    for (int32_t z = 0; z < keepRows; ++z)
        for (int32_t x = 0; x < keepCols; ++x)
            grid[static_cast<size_t>(newCols) * z + x] = old[static_cast<size_t>(cols) * z + x];
    // Assigned only after the copy, which still reads the old cols as its stride.
    rows = newRows;
    cols = newCols;
}

void SquareGrid::onLoadComplete() {
    updateSize();
}

Vec4 SquareGrid::getCellValue(int x, int z) const {
    return isCellInBounds(x, z) ? grid[index(x, z)] : INVALID_GRID_VALUE;
}

ErrorCode SquareGrid::setCellValue(int x, int z, const Vec4& value) {
    if (!isCellInBounds(x, z))
        return ErrorCode(ErrorCode::OUT_OF_BOUNDS);
    grid[index(x, z)] = value;
    return ErrorCode();
}

float SquareGrid::getCellFloatValue(int x, int z, size_t idx) const {
    if (!isCellInBounds(x, z) || idx > 3)
        return std::numeric_limits<float>::quiet_NaN();
    return component(grid[index(x, z)], idx);
}

ErrorCode SquareGrid::setCellFloatValue(int x, int z, float value) {
    return setCellFloatValue(x, z, 0, value);
}

ErrorCode SquareGrid::setCellFloatValue(int x, int z, size_t idx, float value) {
    if (!isCellInBounds(x, z) || idx > 3)
        return ErrorCode(ErrorCode::OUT_OF_BOUNDS);
    setComponent(grid[index(x, z)], idx, value);
    return ErrorCode();
}

GridCell SquareGrid::getCellNeighbor(int x, int z, int32_t i) const {
    // A direction outside 0..7 is reported and gives GridCell(); a valid one may still lie outside
    // the grid.
    KV_CHECK_ERROR(!(i < 0 || i >= NUM_NEIGHBORS), GridCell(), "Invalid value passed to SquareGrid::getCellNeighbor");
    return GridCell(x + neighborOffsets[i][0], z + neighborOffsets[i][1], getTypedHandle());
}

HexCont SquareGrid::getCellValidNeighbors(int x, int z) const {
    HexCont out;
    out.reserve(NUM_NEIGHBORS);
    Handle<SquareGrid> self = getTypedHandle();
    for (const auto& d : neighborOffsets)
        if (isCellInBounds(x + d[0], z + d[1]))
            out.emplace_back(x + d[0], z + d[1], self);
    return out;
}

Matrix4 SquareGrid::getTransformationMatrix(unsigned flags) const {
    return transform().getTransformationMatrix(flags | TransformComponent::OMIT_SCALE);
}

GridCell SquareGrid::getCellFromPoint(Vec4 coords, unsigned flags) const {
    // The inverse of the unscaled transform brings the point into model space; adding half the
    // grid size moves the model origin onto cell (cols/2, rows/2), and adding 0.5 before
    // truncation picks the nearest centre. With cols 10, cellSize 2 and p.x 3: 5 + 1.5 + 0.5 = 7,
    // so column 7.
    Matrix4 m = getTransformationMatrix(flags | TransformComponent::INVERT);
    Vec4 p = m * Vec4(coords.x, coords.y, coords.z, 1.0f);
    float fx = static_cast<float>(cols / 2) + p.x / cellSize + 0.5f;
    float fz = static_cast<float>(rows / 2) + p.z / cellSize + 0.5f;
    // Far outside (or not a number): a cell no grid holds.
    auto toInt = [](float f) {
        // The bound keeps the float-to-int conversion in range, and NaN fails the test as well.
        if (!(std::fabs(f) < 1.0e9f))
            return -1000000000;
        return static_cast<int>(f);
    };
    return GridCell(toInt(fx), toInt(fz), getTypedHandle());
}

Vec4 SquareGrid::getCellModelCoords(float x, float z) const {
    // cols / 2 is integer division: with 5 columns cell 2 is centred on x 0, and with 4 columns
    // cell 2 is too.
    return Vec4((x - static_cast<float>(cols / 2)) * cellSize, 0.0f, (z - static_cast<float>(rows / 2)) * cellSize,
                1.0f);
}

Vec4 SquareGrid::calcCellWorldCoords(const Matrix4& txfrmMat, float x, float z) const {
    return txfrmMat * getCellModelCoords(x, z);
}

Vec4 SquareGrid::getCellWorldCoords(float x, float z) const {
    return calcCellWorldCoords(getTransformationMatrix(TransformComponent::INTO_NATIVE_SPACE), x, z);
}

void SquareGrid::applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) {
    GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>();
    if (!config || !config->getDebugDrawGridsEnabled())
        return;
    IDebugDrawCollector* collector = IDebugDrawCollector::resolve(dcc);
    if (!collector || !getSiblingAs<TransformComponent>("transform"_s).lookup())
        return;
    Matrix4 m = getTransformationMatrix(TransformComponent::INTO_WORLD_SPACE);
    const Vec4 lineColor(0.0f, 0.0f, 1.0f, 1.0f);
    auto line = [&](float x0, float z0, float x1, float z1) {
        Vec4 a = calcCellWorldCoords(m, x0, z0);
        Vec4 b = calcCellWorldCoords(m, x1, z1);
        collector->addVector3D(LS_LINE, a, b - a, lineColor);
    };
    for (int z = 0; z < rows; ++z) {
        for (int x = 0; x < cols; ++x) {
            const float fx = static_cast<float>(x), fz = static_cast<float>(z);
            Vec4 c = calcCellWorldCoords(m, fx, fz);
            Vec4 v = getCellValue(x, z);
            // A cell whose four components are all zero draws no vector; any other draws its value
            // centred on the cell, tinted by the cell's place in the grid.
            if (!(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w == 0.0f))
                collector->addVector3D(LS_VECTOR, c - v * 0.5f, v,
                                       Vec4(fx / static_cast<float>(cols), fz / static_cast<float>(rows), 1, 1));
            // Each cell draws its +x and +z edges; only the first row and column add the -z and -x
            // edges, so each shared edge is drawn once.
            if (z == 0)
                line(fx - 0.5f, fz - 0.5f, fx + 0.5f, fz - 0.5f);
            if (x == 0)
                line(fx - 0.5f, fz - 0.5f, fx - 0.5f, fz + 0.5f);
            line(fx + 0.5f, fz - 0.5f, fx + 0.5f, fz + 0.5f);
            line(fx - 0.5f, fz + 0.5f, fx + 0.5f, fz + 0.5f);
        }
    }
}

int SquareGrid::cellRadius(float radius) const {
    const float q = radius / cellSize;
    // A negative or NaN quotient fails q >= 0.
    if (!(q >= 0.0f))
        return -1;
    const float cap = static_cast<float>(cols) + static_cast<float>(rows);
    // The cap is compared in float before conversion, so a huge radius cannot overflow int; radius
    // 7 with cellSize 2 gives 3.
    return q > cap ? static_cast<int>(cap) : static_cast<int>(q);
}

bool isWalkable(const GridCell& cell) {
    // NaN compares unequal to 0.0, so a cell read as INVALID_GRID_VALUE is not walkable.
    return cell.getFloatValue(0) == 0.0f;
}
