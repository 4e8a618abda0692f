/*
 * Keeps, for each square cell of the XZ plane, lists of the bounding volumes whose footprints
 * cover it, and answers the queries that read them. Registration turns a volume's transform and
 * hit box into world-aligned corners, converts them to cell coordinates, stores those on the
 * volume and lists its handle in each covered cell; later moves and removals use the stored cell
 * coordinates as the old cells. updateSize must run before any volume is listed: with no rows and
 * columns every walk is empty. checkCollisions fills the contact list that resolveCollisions
 * empties, and rasterization lists each cell once across triangles through per-cell request marks.
 */
#include "physics/broadphase/PartitioningGrid.h"

#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/debug/IDebugDrawCollector.h"
#include "core/level/TransformComponent.h"
#include "core/profiler/FunctionTimeProfiler.h"
#include "core/system/GlobalConfigSystem.h"
#include "core/system/SystemSystem.h"
#include "physics/shapes/BoundingVolume.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Zero rows and columns until updateSize runs, so every cell lookup falls outside the grid until
// then.
PartitioningGrid::PartitioningGrid()
    : rows(0),
      columns(0),
      size(),
      position(),
      grid(),
      staticGrid(),
      lastRequestMarkings(),
      cellSize(1.0f),
      collisions() {}

// Contacts that were found but never resolved are freed with the grid.
PartitioningGrid::~PartitioningGrid() {
    Collision::destroyAll(collisions);
}

void PartitioningGrid::onLoadBegin() {
    updateSize();
}

void PartitioningGrid::updateSize() {
    KV_CHECK_LOG(cellSize > 0.0f && std::isfinite(cellSize), Logger_::I_ERROR, ,
                 "%s: cell size %g refused; it must be positive. The cells stay.", getName(), cellSize);
    // Counts are truncated toward zero in double, so a huge ratio cannot overflow before the
    // check. With size.x 100 and cell size 8 this gives 12 columns, and the last 4 units belong to
    // no cell.
    const double newColumns = std::trunc(static_cast<double>(size.x * (1.0f / cellSize)));
    const double newRows = std::trunc(static_cast<double>(size.z * (1.0f / cellSize)));
    // Written as a negation so that a count that is not a number fails it (NaN >= 0 is false);
    // 2048 x 2048 cells pass, 2049 x 2048 do not.
    KV_CHECK_LOG(!(!(newColumns >= 0.0 && newRows >= 0.0) || newColumns * newRows > static_cast<double>(MAX_CELLS)),
                 Logger_::I_ERROR, ,
                 "%s: a grid of %g x %g cells refused (size %g x %g, cell size %g); at most %d cells. "
                 "The cells stay.",
                 getName(), newColumns, newRows, size.x, size.z, cellSize, MAX_CELLS);
    const int oldRows = rows, oldColumns = columns;
    // The old lists are moved out rather than copied; cells outside the new extent are dropped
    // with these locals at the end.
    VolumeListGrid oldGrid = std::move(grid), oldStatic = std::move(staticGrid);
    RequestMarkGrid oldMarks = std::move(lastRequestMarkings);
    columns = static_cast<int>(newColumns);
    rows = static_cast<int>(newRows);
    const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    grid.assign(cells, VolumeList());
    staticGrid.assign(cells, VolumeList());
    lastRequestMarkings.assign(cells, 0);
    // Cell indices (columns * z + x) shift whenever the column count changes; the settler is told
    // to forget its cells here.
    settler.forgetCells();
    for (int z = 0; z < std::min(oldRows, rows); ++z)
        for (int x = 0; x < std::min(oldColumns, columns); ++x) {
            // A cell keeps its column and row, not its index: going from 10 to 12 columns, cell
            // (3, 2) moves from index 23 to 27.
            const size_t from = static_cast<size_t>(oldColumns) * z + x;
            const size_t to = static_cast<size_t>(columns) * z + x;
            grid[to] = std::move(oldGrid[from]);
            staticGrid[to] = std::move(oldStatic[from]);
            lastRequestMarkings[to] = oldMarks[from];
        }
}

// With position at the origin, size.x 100 and cell size 10, x = -50 gives 0, x = 0 gives 5 and x =
// 49 gives 9.9, which is column 9; y is set to 0 and w to 1.
Vec4 PartitioningGrid::getCellCoords(Vec4 p) const {
    const float inverse = 1.0f / cellSize;
    return Vec4(((p.x - position.x) + size.x * 0.5f) * inverse, 0.0f, ((p.z - position.z) + size.z * 0.5f) * inverse,
                1.0f);
}

// Inverse of getCellCoords at a cell's middle, worked in double; in the same example column 0 has
// its centre at x = -45.
Vec4 PartitioningGrid::calcCellWorldCoords(unsigned x, unsigned z) const {
    const double cx = ((x + 0.5) * cellSize - size.x * 0.5) + position.x;
    const double cz = ((z + 0.5) * cellSize - size.z * 0.5) + position.z;
    return Vec4(static_cast<float>(cx), 0.0f, static_cast<float>(cz), 1.0f);
}

int PartitioningGrid::cellIndex(float c) {
    // The comparisons are negated so that NaN fails the first one and maps far below every grid.
    if (!(c > -2.0e9f))
        return std::numeric_limits<int>::min() / 2;
    if (!(c < 2.0e9f))
        return std::numeric_limits<int>::max() / 2;
    return static_cast<int>(c);
}

namespace {
// One shared empty list for cells outside the grid. It is cleared on each call, so what a caller
// appended to it earlier does not show up in the next answer.
VolumeList& noCell() {
    static VolumeList empty;
    empty.clear();
    return empty;
}
}  // namespace

PartitioningGrid::Range PartitioningGrid::rangeOf(const Vec4& minCell, const Vec4& maxCell) {
    // A corner that is not a number lies nowhere: the range is empty.
    if (std::isnan(minCell.x) || std::isnan(minCell.z) || std::isnan(maxCell.x) || std::isnan(maxCell.z))
        return Range{0, -1, 0, -1};
    // The corners are already cell coordinates: a min of 2.7 and a max of 5.1 on x give columns 2
    // to 5.
    return Range{cellIndex(minCell.x), cellIndex(maxCell.x), cellIndex(minCell.z), cellIndex(maxCell.z)};
}

template <class F>
void PartitioningGrid::walk(const Range& r, F&& f) {
    // Columns and rows below 0 are skipped and the walk ends at the far
    // edges, so the range is clipped to the grid before the first cell: a
    // footprint of 1e30 costs what the grid holds, not a billion empty steps.
    const int x0 = std::max(r.x0, 0), x1 = std::min(r.x1, columns - 1);
    const int z0 = std::max(r.z0, 0), z1 = std::min(r.z1, rows - 1);
    for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z)
            f(x, z);
}

// Takes world corners, whereas removeVolume and the old corners of moveRectangle take cell
// coordinates. It appends without looking for an entry already there, so callers either clear the
// old cells first or list a new volume.
void PartitioningGrid::fillRectangle(Vec4 minPos, Vec4 maxPos, Handle<BoundingVolume> vol, bool staticVol) {
    walk(rangeOf(getCellCoords(minPos), getCellCoords(maxPos)),
         [&](int x, int z) { listOf(x, z, staticVol).push_back(vol); });
}

void PartitioningGrid::removeVolume(const Vec4& min, const Vec4& max, Handle<BoundingVolume> vol, bool staticVol) {
    walk(rangeOf(min, max), [&](int x, int z) {
        VolumeList& list = listOf(x, z, staticVol);
        // Erases every entry equal to vol in the cell, not just the first.
        list.erase(std::remove(list.begin(), list.end(), vol), list.end());
    });
}

void PartitioningGrid::forgetKept(const Vec4& min, const Vec4& max, Handle<BoundingVolume> vol) {
    walk(rangeOf(min, max), [&](int x, int z) {
        // Both lists are searched, whichever one the volume was registered in; the entry itself
        // stays in place.
        for (const bool staticVol : {false, true})
            for (GridEntry& entry : listOf(x, z, staticVol))
                if (entry == vol) {
                    entry.kept = Handle<AbstractComponent>();
                    entry.keptIndex = GridEntry::kNothingKept;
                }
    });
}

void PartitioningGrid::moveRectangle(Vec4 oldMinPos, Vec4 oldMaxPos, Vec4 minPos, Vec4 maxPos,
                                     Handle<BoundingVolume> vol, bool staticVol) {
    const Vec4 newMin = getCellCoords(minPos), newMax = getCellCoords(maxPos);
    const Range o = rangeOf(oldMinPos, oldMaxPos), n = rangeOf(newMin, newMax);
    // When the cell range is unchanged nothing is touched, so every entry keeps its place and what
    // readers keep beside it.
    if (o.x0 == n.x0 && o.x1 == n.x1 && o.z0 == n.z0 && o.z1 == n.z1)
        return;
    // The union of the two ranges (truncation keeps the order of the
    // corners); an empty one, from a corner that is not a number, adds
    // nothing to it.
    auto empty = [](const Range& r) { return r.x0 > r.x1 || r.z0 > r.z1; };
    const Range both =
        empty(o)   ? n
        : empty(n) ? o
                   : Range{std::min(o.x0, n.x0), std::max(o.x1, n.x1), std::min(o.z0, n.z0), std::max(o.z1, n.z1)};
    auto in = [](const Range& r, int x, int z) { return x >= r.x0 && x <= r.x1 && z >= r.z0 && z <= r.z1; };
    // Cells in both ranges are left alone: with old columns 2..4 and new 3..5, column 2 drops the
    // entry, column 5 gains it, and columns 3..4 keep theirs.
    walk(both, [&](int x, int z) {
        const bool wasIn = in(o, x, z), isIn = in(n, x, z);
        VolumeList& list = listOf(x, z, staticVol);
        if (wasIn && !isIn) {
            // Only the first matching entry is erased here.
            auto found = std::find(list.begin(), list.end(), vol);
            if (found != list.end())
                list.erase(found);
        } else if (isIn && !wasIn) {
            list.push_back(vol);
        }
    });
}

bool PartitioningGrid::footprint(BoundingVolume& vol, Vec4& worldMin, Vec4& worldMax) const {
    const TransformComponent* t = vol.transform();
    if (!t)
        return false;
    const Matrix4 R = t->getOrientation().generateRotation();
    const Vec4 h = vol.getHitBox();
    // The corners (+-h.x, +-h.y, +-h.z): the extent along world x and z is
    // the sum of the absolute contributions of the three local axes.
    // An axis that does not turn into x or z adds nothing, also when its
    // extent is infinite (0 x infinity would make the footprint not a number).
    auto part = [](float r, float e) { return r == 0.0f ? 0.0f : std::fabs(r * e); };
    // Example: turned 90 degrees about y, the local x axis lies along world z, so R[0][0] is 0 and
    // R[0][2] is 1, giving ex = h.z and ez = h.x.
    const float ex = part(R[0][0], h.x) + part(R[0][1], h.y) + part(R[0][2], h.z);
    const float ez = part(R[2][0], h.x) + part(R[2][1], h.y) + part(R[2][2], h.z);
    const Vec4 p = t->getPosition();
    // Both corners carry the y of the corner (-h.x, -h.y, -h.z) after rotation; the cells use only
    // x and z.
    const float firstY = -(R[1][0] * h.x + R[1][1] * h.y + R[1][2] * h.z);
    worldMin = Vec4(p.x - ex, p.y + firstY, p.z - ez, 1.0f);
    worldMax = Vec4(p.x + ex, p.y + firstY, p.z + ez, 1.0f);
    return true;
}

void PartitioningGrid::addVolume(Handle<BoundingVolume> vol) {
    BoundingVolume* v = vol.lookup().get();
    Vec4 worldMin, worldMax;
    if (!v || !footprint(*v, worldMin, worldMax))
        return;
    // The footprint is stored in cell coordinates, the form removeVolume and moveRectangle take
    // for the old cells.
    v->setFootprint(getCellCoords(worldMin), getCellCoords(worldMax));
    // Walls go to the static lists and everything else to the dynamic ones; moveVolume instead
    // takes the choice of list from its caller.
    fillRectangle(worldMin, worldMax, vol, v->getVolumeType() == BV_WALL);
}

void PartitioningGrid::moveVolume(Handle<BoundingVolume> vol, Vec4, Quaternion, bool staticVol) {
    BoundingVolume* v = vol.lookup().get();
    Vec4 worldMin, worldMax;
    if (!v || !footprint(*v, worldMin, worldMax))
        return;
    // Removal reads the footprint stored by the last registration, so it must come before
    // setFootprint overwrites it; the volume then goes last in every cell it covers.
    removeVolume(v->getPreviousMin(), v->getPreviousMax(), vol, staticVol);
    v->setFootprint(getCellCoords(worldMin), getCellCoords(worldMax));
    fillRectangle(worldMin, worldMax, vol, staticVol);
}

void PartitioningGrid::followVolume(BoundingVolume& vol, bool staticVol) {
    Vec4 worldMin, worldMax;
    if (!footprint(vol, worldMin, worldMax))
        return;
    // moveRectangle reads the recorded footprint, so the new one is stored only after it.
    moveRectangle(vol.getPreviousMin(), vol.getPreviousMax(), worldMin, worldMax, vol.getTypedHandle(), staticVol);
    vol.setFootprint(getCellCoords(worldMin), getCellCoords(worldMax));
}

void PartitioningGrid::addWall(Handle<BoundingVolume>) {}

VolumeList& PartitioningGrid::getGridCellList(unsigned x, unsigned z) {
    // The unsigned compares refuse every cell while the grid has no columns or no rows.
    if (x >= static_cast<unsigned>(columns) || z >= static_cast<unsigned>(rows))
        return noCell();
    return grid[static_cast<size_t>(columns) * z + x];
}

VolumeList* PartitioningGrid::getGridRow(unsigned z) {
    // A grid can have rows but no columns (a product of 0 passes updateSize), and then it has no
    // cells to point at.
    if (z >= static_cast<unsigned>(rows) || columns <= 0)
        return nullptr;
    return grid.data() + static_cast<size_t>(columns) * z;
}

VolumeList& PartitioningGrid::getStaticGridCellList(unsigned x, unsigned z) {
    if (x >= static_cast<unsigned>(columns) || z >= static_cast<unsigned>(rows))
        return noCell();
    return staticGrid[static_cast<size_t>(columns) * z + x];
}

RequestHandle PartitioningGrid::getCellLastRequest(int x, int z) const {
    // Cells outside the grid answer mark 0, the same mark listRow writes for a query without a
    // ticket.
    if (x < 0 || z < 0 || x >= columns || z >= rows)
        return 0;
    return lastRequestMarkings[static_cast<size_t>(columns) * z + x];
}

void PartitioningGrid::setCellLastRequest(int x, int z, RequestHandle request) {
    if (x < 0 || z < 0 || x >= columns || z >= rows)
        return;
    lastRequestMarkings[static_cast<size_t>(columns) * z + x] = request;
}

// Dead handles are counted too; nothing here resolves them.
size_t PartitioningGrid::countEntries() const {
    size_t n = 0;
    for (const VolumeList& l : grid)
        n += l.size();
    for (const VolumeList& l : staticGrid)
        n += l.size();
    return n;
}

// --- Rasterisation ----------------------------------------------------------

template <class Row>
void PartitioningGrid::forEachTriangleRow(Vec4 p1, Vec4 p2, Vec4 p3, Row&& row) {
    const Vec4 c1 = getCellCoords(p1), c2 = getCellCoords(p2), c3 = getCellCoords(p3);
    // A triangle with negative winding in cell space lists nothing. (x, z) corners (0,0), (1,0),
    // (0,1) give 0*0 - 1*1 = -1 and are skipped, while (0,0), (0,1), (1,0) give 1*1 - 0*0 = 1 and
    // are listed; a triangle of zero area passes.
    if ((c2.z - c1.z) * (c3.x - c1.x) - (c3.z - c1.z) * (c2.x - c1.x) < 0.0f)
        return;
    // An empty grid has no rows to walk.
    if (rows <= 0 || columns <= 0)
        return;
    const double xs[3] = {c1.x, c2.x, c3.x}, zs[3] = {c1.z, c2.z, c3.z};
    // An infinite or NaN corner lists nothing, since no span can be computed from it.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(xs[i]) || !std::isfinite(zs[i]))
            return;
    // Every cell the closed triangle meets, row by row: in each row the span
    // from the least to the greatest x of the triangle within the row's band,
    // which the edges' pieces inside the band bound. (Scanning with slopes
    // from an apex to a widened base leaves out cells along long, shallow
    // edges.) A small margin absorbs rounding; coordinates from -1 to 0
    // truncate into column or row 0, as registration does.
    constexpr double margin = 1e-4;
    // Values are clamped before converting to int, which keeps the conversion defined for huge
    // coordinates.
    auto index = [](double c) { return static_cast<int>(std::clamp(c, -2.0e9, 2.0e9)); };
    const double zMin = std::min({zs[0], zs[1], zs[2]}), zMax = std::max({zs[0], zs[1], zs[2]});
    // Floor at the low end, so the -1..0 strip folds into row 0 after the max; truncation at the
    // high end, so a zMax of exactly 3.0 gives trunc(3.0001) = 3 and row 3, whose edge the closed
    // triangle touches, is included.
    const int zFirst = std::max(index(std::floor(zMin - margin)), 0);
    const int zLast = std::min(index(std::trunc(zMax + margin)), rows - 1);
    for (int z = zFirst; z <= zLast; ++z) {
        // Row z covers cell coordinates z to z + 1, widened by the margin; row 0's band reaches
        // down to -1 to hold the strip that truncation folds into it.
        const double bandLo = (z == 0 ? -1.0 : double(z)) - margin, bandHi = z + 1.0 + margin;
        double xMin = std::numeric_limits<double>::infinity(), xMax = -xMin;
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            // Each edge is cut to the part inside the band, and an edge lying wholly above or
            // below it is skipped. Example: an edge from z 0.5 to 2.5, in row 1, is used from z 1
            // - margin to 2 + margin, with its x read off at both ends.
            const double lo = std::max(std::min(zs[i], zs[j]), bandLo), hi = std::min(std::max(zs[i], zs[j]), bandHi);
            if (lo > hi)
                continue;
            double xa = xs[i], xb = xs[j];
            // An edge along the row keeps both endpoints' x; any other edge is interpolated.
            if (zs[i] != zs[j]) {
                const double slope = (xs[j] - xs[i]) / (zs[j] - zs[i]);
                xa = xs[i] + slope * (lo - zs[i]);
                xb = xs[i] + slope * (hi - zs[i]);
            }
            xMin = std::min({xMin, xa, xb});
            xMax = std::max({xMax, xa, xb});
        }
        if (xMin > xMax)
            continue;
        // A span with xMin 1.2 and xMax 3.7 gives columns 1 to 3, clipped to the grid.
        row(z, std::max(index(std::floor(xMin - margin)), 0), std::min(index(std::trunc(xMax + margin)), columns - 1));
    }
}

void PartitioningGrid::rasterizeTriangle(Vec4 p1, Vec4 p2, Vec4 p3, GridCellAddressList& outList,
                                         RequestHandle request) {
    forEachTriangleRow(p1, p2, p3, [&](int z, int xLeft, int xRight) { listRow(z, xLeft, xRight, outList, request); });
}

void PartitioningGrid::rasterizeTriangleRuns(Vec4 p1, Vec4 p2, Vec4 p3, GridCellRunList& outRuns,
                                             RequestHandle request) {
    forEachTriangleRow(p1, p2, p3,
                       [&](int z, int xLeft, int xRight) { listRowRuns(z, xLeft, xRight, outRuns, request); });
}

void PartitioningGrid::listRow(int z, int xLeft, int xRight, GridCellAddressList& outList, RequestHandle request) {
    // Precondition: z lies inside the grid; only x is clipped here.
    for (int x = std::max(xLeft, 0); x <= std::min(xRight, columns - 1); ++x) {
        RequestHandle& mark = lastRequestMarkings[static_cast<size_t>(columns) * z + x];
        // A request of 0 never skips a cell and writes 0 back as the cell's mark.
        if (request != 0 && mark == request)
            continue;
        outList.push_back(Vec4(static_cast<float>(x), 0.0f, static_cast<float>(z), 1.0f));
        mark = request;
    }
}

void PartitioningGrid::listRowRuns(int z, int xLeft, int xRight, GridCellRunList& outRuns, RequestHandle request) {
    RequestHandle* marks = lastRequestMarkings.data() + static_cast<size_t>(columns) * z;
    const int last = std::min(xRight, columns - 1);
    int x = std::max(xLeft, 0);
    while (x <= last) {
        // Cells already marked with this request end a run. Over columns 2..6 with column 4
        // marked, the runs are 2..3 and 5..6; with request 0 the whole span is one run.
        if (request != 0 && marks[x] == request) {
            ++x;
            continue;
        }
        const int first = x;
        do
            marks[x++] = request;
        while (x <= last && (request == 0 || marks[x] != request));
        outRuns.push_back(GridCellRun{z, first, x - 1});
    }
}

void PartitioningGrid::rasterizeTriangleHelper(int pointX, int pointZ, int baseXLeft, int baseXRight, int baseZ,
                                               GridCellAddressList& outList, RequestHandle request) {
    // There is nothing to list when the apex and the base lie together beyond one edge of the
    // grid.
    if ((pointZ < 0 && baseZ < 0) || (pointZ >= rows && baseZ >= rows) || (pointX < 0 && baseXRight < 0) ||
        (pointX >= columns && baseXLeft >= columns))
        return;
    const int dz = baseZ - pointZ;
    const int step = dz < 0 ? -1 : 1;
    // When the apex lies on the base row, dz is 0 and the division uses 1 instead; from equals to,
    // so only one row is listed.
    const double divisor = dz == 0 ? 1.0 : static_cast<double>(dz);
    const float slopeLeft = static_cast<float>((baseXLeft - pointX) / divisor);
    const float slopeRight = static_cast<float>((baseXRight - pointX) / divisor);
    // Rows are clamped to the grid, but d below still counts from the real apex, so a clipped
    // first row keeps its true width. Example: with apex (5, 0) and base 3..7 on row 4, the slopes
    // are -0.5 and 0.5; row 2 lists columns 4 to 6 and row 4 lists columns 3 to 7.
    const int from = std::clamp(pointZ, 0, rows - 1);
    const int to = std::clamp(baseZ, 0, rows - 1);
    for (int z = from;; z += step) {
        const float d = static_cast<float>(z - pointZ);
        const int xl = static_cast<int>(std::floor(d * slopeLeft)) + pointX;
        const int xr = static_cast<int>(std::ceil(d * slopeRight)) + pointX;
        listRow(z, xl, xr, outList, request);
        if (z == to)
            break;
    }
}

// --- Broad phase ------------------------------------------------------------

void PartitioningGrid::checkCollisions() {
    FunctionTimeProfiler profile("PartitioningGrid::checkCollisions"_s, "COLLISION"_s);
    const size_t cells = grid.size();
    // A pair that shares several cells is offered once for each shared cell.
    for (size_t c = 0; c < cells; ++c) {
        // Tests may murder volumes but never change the lists: indices stay
        // valid. (A trigger function could move a volume; its cells change
        // only in the next frame's registration.)
        collideCellLists(grid[c], staticGrid[c], collisions);
    }
}

bool pairGoesToTheLater(const BoundingVolume& earlier, const BoundingVolume& later) {
    // True only when the earlier volume's table entry for the later one's type is neverCollide and
    // the later one's entry for the earlier type is not; when both refuse, the pair stays with the
    // earlier volume.
    constexpr BoundingVolume::DetectCollision never = &BoundingVolume::neverCollide;
    return earlier.getCollisionTest(later.getVolumeType()) == never &&
           later.getCollisionTest(earlier.getVolumeType()) != never;
}

namespace {
inline void offerPair(BoundingVolume& receiver, const Handle<BoundingVolume>& otherHandle, CollisionList& out) {
    BoundingVolume* other = otherHandle.lookup().get();
    // A later volume that no longer resolves drops the pair.
    if (!other)
        return;
    if (pairGoesToTheLater(receiver, *other))
        other->colliding(receiver.getTypedHandle(), out);
    else
        receiver.colliding(otherHandle, out);
}
}  // namespace

void collideCellLists(const VolumeList& dynamicList, const VolumeList& staticList, CollisionList& out) {
    // Starting k at j + 1 offers each dynamic pair once per cell, in list order. Static volumes
    // are passed as handles to colliding without the turn-around test, and pairs of two static
    // volumes are never tested.
    for (size_t j = 0; j < dynamicList.size(); ++j) {
        BoundingVolume* volume = dynamicList[j].lookup().get();
        // A dead dynamic volume tests nothing, but the volumes listed after it still meet each
        // other.
        if (!volume)
            continue;
        for (size_t k = j + 1; k < dynamicList.size(); ++k)
            offerPair(*volume, dynamicList[k], out);
        for (size_t s = 0; s < staticList.size(); ++s)
            volume->colliding(staticList[s], out);
    }
}

void PartitioningGrid::resolveCollisions(double) {
    FunctionTimeProfiler profile("PartitioningGrid::resolveCollisions"_s, "COLLISION"_s);
    Collision::resolveAll(collisions);
}

// --- Between sub-steps ------------------------------------------------------

PartitioningGrid::Range PartitioningGrid::cellsOf(const BoundingVolume& vol) const {
    // A range left empty by a NaN corner stays empty after clipping.
    const Range r = rangeOf(vol.getPreviousMin(), vol.getPreviousMax());
    return Range{std::max(r.x0, 0), std::min(r.x1, columns - 1), std::max(r.z0, 0), std::min(r.z1, rows - 1)};
}

bool PartitioningGrid::listMovedCells(const BoundingVolume& moved, uint64_t mark) {
    // Both calls hand this grid to the settler, which does the work.
    return settler.listMoved(*this, moved, mark);
}

void PartitioningGrid::settleMovedCells(uint64_t mark, SettleCounts& counts) {
    settler.settle(*this, mark, counts);
}

// --- Segment queries --------------------------------------------------------

namespace {
SegmentHit noHit() {
    SegmentHit none;
    // An infinite t lets any real hit replace it.
    none.first.t = std::numeric_limits<float>::infinity();
    return none;
}
}  // namespace

SegmentHit PartitioningGrid::castRayAgainstCell(unsigned x, unsigned z, Vec4 start, Vec4 dir, bool checkInteract) {
    SegmentHit best = noHit();
    if (x >= static_cast<unsigned>(columns) || z >= static_cast<unsigned>(rows))
        return best;
    const size_t cell = static_cast<size_t>(columns) * z + x;
    // A volume listed in both lists of the cell, or twice in one list, is tested only once.
    std::vector<Handle<BoundingVolume>> seen;
    for (const VolumeList* list : {&grid[cell], &staticGrid[cell]})
        for (const Handle<BoundingVolume>& h : *list) {
            if (std::find(seen.begin(), seen.end(), h) != seen.end())
                continue;
            seen.push_back(h);
            BoundingVolume* v = h.lookup().get();
            if (!v || v->getIsPartitioningDummy() || (checkInteract && !v->getInteract()))
                continue;
            const RayCollision r = v->boxToLineSegmentWithInfo(start, dir);
            // The smallest t wins; on a tie the first volume tested is kept, dynamic before
            // static.
            if (r.collided && r.t < best.first.t) {
                best.first = r;
                best.second = h;
            }
        }
    return best;
}

SegmentHit PartitioningGrid::checkSegment(Vec4 begin, Vec4 dir, bool checkInteract) {
    SegmentHit best = noHit();
    if (rows <= 0 || columns <= 0)
        return best;
    // Every cell the segment passes through is visited, in order along it.
    // A line walk that steps one cell per unit of the major axis cuts the
    // corners where the line crosses a row and a column within one step, and
    // misses what is listed only there (bullets through walls, rays past the
    // object under the reticle).
    const Vec4 b = getCellCoords(begin), e = getCellCoords(begin + dir);
    const double bx = b.x, bz = b.z, dx = double(e.x) - bx, dz = double(e.z) - bz;
    if (!(std::isfinite(bx) && std::isfinite(bz) && std::isfinite(dx) && std::isfinite(dz)))
        return best;
    // Clip to the cells: coordinates from -1 to 0 truncate into column or
    // row 0 when volumes are registered, so the clip reaches down to -1 and
    // the walk folds that strip into the first cells.
    double t0 = 0.0, t1 = 1.0;
    // Clips the parameter range to -1..hi along one axis: with bx -3, dx 10 and 5 columns, t0
    // becomes 0.2 and t1 becomes 0.8. A segment that does not move along an axis only checks that
    // it lies within that axis's range.
    auto clip = [&](double p, double d, double hi) {
        if (d == 0.0)
            return p >= -1.0 && p <= hi;
        double ta = (-1.0 - p) / d, tb = (hi - p) / d;
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        return t0 <= t1;
    };
    if (!clip(bx, dx, columns) || !clip(bz, dz, rows))
        return best;
    // Floor rather than truncation, so -0.5 gives -1 (the strip) rather than 0; an end exactly on
    // the far edge, like 5.0 above, clamps into the last column.
    auto index = [](double c, int last) { return std::clamp(static_cast<int>(std::floor(c)), -1, last); };
    int x = index(bx + t0 * dx, columns - 1), z = index(bz + t0 * dz, rows - 1);
    const int xEnd = index(bx + t1 * dx, columns - 1), zEnd = index(bz + t1 * dz, rows - 1);
    // At dx == 0 the x direction is never used, because x already equals xEnd.
    const int sx = dx > 0.0 ? 1 : -1, sz = dz > 0.0 ? 1 : -1;
    const double inf = std::numeric_limits<double>::infinity();
    // The segment's parameter at the next column and row boundary, and the
    // parameter per cell along each axis.
    double nextX = dx == 0.0 ? inf : ((dx > 0.0 ? x + 1 : x) - bx) / dx;
    double nextZ = dz == 0.0 ? inf : ((dz > 0.0 ? z + 1 : z) - bz) / dz;
    const double stepX = dx == 0.0 ? inf : 1.0 / std::fabs(dx), stepZ = dz == 0.0 ? inf : 1.0 / std::fabs(dz);
    // -1 matches no clamped cell, so the first cell is always tested.
    int lastX = -1, lastZ = -1;
    // Each pass steps one axis by one cell, so the walk takes the Manhattan distance between the
    // first and last cells: from column -1 to column 4 within one row, that is 5 steps.
    for (int left = std::abs(xEnd - x) + std::abs(zEnd - z);; --left) {
        // The strip below 0 is cell 0's: visited once.
        const int cx = std::max(x, 0), cz = std::max(z, 0);
        if (cx != lastX || cz != lastZ) {
            SegmentHit r =
                castRayAgainstCell(static_cast<unsigned>(cx), static_cast<unsigned>(cz), begin, dir, checkInteract);
            if (r.first.collided && r.first.t < best.first.t)
                best = r;
            lastX = cx;
            lastZ = cz;
        }
        if (left <= 0)
            break;
        // A volume hit before the segment leaves this cell is listed in the
        // cells visited so far: nothing later can be nearer.
        const double leave = std::min(nextX, nextZ);
        if (best.first.collided && best.first.t < leave)
            break;
        // Step along the axis whose boundary comes first; an axis already at
        // its end cell is never stepped past it.
        if (z == zEnd || (x != xEnd && nextX < nextZ)) {
            x += sx;
            nextX += stepX;
        } else {
            z += sz;
            nextZ += stepZ;
        }
    }
    return best;
}

// --- Debug view -------------------------------------------------------------

void PartitioningGrid::applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) {
    GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>();
    IDebugDrawCollector* draw = IDebugDrawCollector::resolve(dcc);
    // Draws nothing unless the config switch is on and the collector resolves.
    if (!config || !config->getDebugDrawPartitioningGrid() || !draw)
        return;
    const Vec4 blue(0, 0, 1, 1);
    const float h = cellSize * 0.5f;
    for (int z = 0; z < rows; ++z)
        for (int x = 0; x < columns; ++x) {
            const Vec4 c = calcCellWorldCoords(static_cast<unsigned>(x), static_cast<unsigned>(z));
            // The first row draws its low-z edge and the first column its low-x edge, while every
            // cell draws its high-x and high-z edges, so each shared line is drawn once, 0.1 above
            // y 0.
            if (z == 0)
                draw->addVector3D(LS_LINE, Vec4(c.x - h, 0.1f, c.z - h, 1), Vec4(cellSize, 0, 0, 0), blue);
            if (x == 0)
                draw->addVector3D(LS_LINE, Vec4(c.x - h, 0.1f, c.z - h, 1), Vec4(0, 0, cellSize, 0), blue);
            draw->addVector3D(LS_LINE, Vec4(c.x + h, 0.1f, c.z - h, 1), Vec4(0, 0, cellSize, 0), blue);
            draw->addVector3D(LS_LINE, Vec4(c.x - h, 0.1f, c.z + h, 1), Vec4(cellSize, 0, 0, 0), blue);
            // Column and row, the cell's last request mark, then how many
            // static and moving volumes it lists.
            const size_t cell = static_cast<size_t>(columns) * static_cast<size_t>(z) + static_cast<size_t>(x);
            draw->addTextBillboard(formatText("%d %d\n[%d]\n<%i> <%i>", x, z, lastRequestMarkings[cell],
                                              int(staticGrid[cell].size()), int(grid[cell].size())),
                                   Vec4(c.x, 0.0f, c.z, 1.0f), 0.3f);
        }
}
