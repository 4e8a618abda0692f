#include "physics/broadphase/PartitioningGrid.h"

#include "core/base/Logger.h"
#include "core/debug/IDebugDrawCollector.h"
#include "core/level/TransformComponent.h"
#include "core/profiler/FunctionTimeProfiler.h"
#include "core/system/GlobalConfigSystem.h"
#include "core/system/SystemSystem.h"
#include "physics/shapes/BoundingVolume.h"

#include <boost/format.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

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

PartitioningGrid::~PartitioningGrid() {
    Collision::destroyAll(collisions);
}

void PartitioningGrid::onLoadBegin() {
    updateSize();
}

void PartitioningGrid::updateSize() {
    if (!(cellSize > 0.0f) || !std::isfinite(cellSize)) {
        KV_LOG(Logger_::I_ERROR, boost::format("%s: cell size %g refused; it must be positive. The cells stay.") %
                                     getName().toCString() % cellSize);
        return;
    }
    const double newColumns = std::trunc(static_cast<double>(size.x * (1.0f / cellSize)));
    const double newRows = std::trunc(static_cast<double>(size.z * (1.0f / cellSize)));
    if (!(newColumns >= 0.0 && newRows >= 0.0) || newColumns * newRows > static_cast<double>(MAX_CELLS)) {
        KV_LOG(Logger_::I_ERROR,
               boost::format("%s: a grid of %g x %g cells refused (size %g x %g, cell size %g); at most %d cells. "
                             "The cells stay.") %
                   getName().toCString() % newColumns % newRows % size.x % size.z % cellSize % MAX_CELLS);
        return;
    }
    const int oldRows = rows, oldColumns = columns;
    VolumeListGrid oldGrid = std::move(grid), oldStatic = std::move(staticGrid);
    RequestMarkGrid oldMarks = std::move(lastRequestMarkings);
    columns = static_cast<int>(newColumns);
    rows = static_cast<int>(newRows);
    const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    grid.assign(cells, VolumeList());
    staticGrid.assign(cells, VolumeList());
    lastRequestMarkings.assign(cells, 0);
    for (int z = 0; z < std::min(oldRows, rows); ++z)
        for (int x = 0; x < std::min(oldColumns, columns); ++x) {
            const size_t from = static_cast<size_t>(oldColumns) * z + x;
            const size_t to = static_cast<size_t>(columns) * z + x;
            grid[to] = std::move(oldGrid[from]);
            staticGrid[to] = std::move(oldStatic[from]);
            lastRequestMarkings[to] = oldMarks[from];
        }
}

Vec4 PartitioningGrid::getCellCoords(Vec4 p) const {
    const float inverse = 1.0f / cellSize;
    return Vec4(((p.x - position.x) + size.x * 0.5f) * inverse, 0.0f, ((p.z - position.z) + size.z * 0.5f) * inverse,
                1.0f);
}

Vec4 PartitioningGrid::calcCellWorldCoords(unsigned x, unsigned z) const {
    const double cx = ((x + 0.5) * cellSize - size.x * 0.5) + position.x;
    const double cz = ((z + 0.5) * cellSize - size.z * 0.5) + position.z;
    return Vec4(static_cast<float>(cx), 0.0f, static_cast<float>(cz), 1.0f);
}

namespace {
// Truncation toward zero of a cell coordinate, kept within int range.
int cellIndex(float c) {
    if (!(c > -2.0e9f))
        return std::numeric_limits<int>::min() / 2;
    if (!(c < 2.0e9f))
        return std::numeric_limits<int>::max() / 2;
    return static_cast<int>(c);
}
VolumeList& noCell() {
    static VolumeList empty;
    empty.clear();
    return empty;
}
}  // namespace

PartitioningGrid::Range PartitioningGrid::rangeOf(const Vec4& minCell, const Vec4& maxCell) {
    return Range{cellIndex(minCell.x), cellIndex(maxCell.x), cellIndex(minCell.z), cellIndex(maxCell.z)};
}

template <class F>
void PartitioningGrid::walk(const Range& r, F&& f) {
    for (int x = r.x0; x <= r.x1; ++x) {
        if (x < 0)
            continue;
        if (x >= columns)
            return;
        for (int z = r.z0; z <= r.z1; ++z) {
            if (z < 0)
                continue;
            if (z >= rows)
                break;
            f(x, z);
        }
    }
}

void PartitioningGrid::fillRectangle(Vec4 minPos, Vec4 maxPos, Handle<BoundingVolume> vol, bool staticVol) {
    walk(rangeOf(getCellCoords(minPos), getCellCoords(maxPos)),
         [&](int x, int z) { listOf(x, z, staticVol).push_back(vol); });
}

void PartitioningGrid::removeVolume(const Vec4& min, const Vec4& max, Handle<BoundingVolume> vol, bool staticVol) {
    walk(rangeOf(min, max), [&](int x, int z) {
        VolumeList& list = listOf(x, z, staticVol);
        list.erase(std::remove(list.begin(), list.end(), vol), list.end());
    });
}

void PartitioningGrid::moveRectangle(Vec4 oldMinPos, Vec4 oldMaxPos, Vec4 minPos, Vec4 maxPos,
                                     Handle<BoundingVolume> vol, bool staticVol) {
    const Vec4 newMin = getCellCoords(minPos), newMax = getCellCoords(maxPos);
    const Range o = rangeOf(oldMinPos, oldMaxPos), n = rangeOf(newMin, newMax);
    if (o.x0 == n.x0 && o.x1 == n.x1 && o.z0 == n.z0 && o.z1 == n.z1)
        return;
    const Range both{cellIndex(std::min(oldMinPos.x, newMin.x)), cellIndex(std::max(oldMaxPos.x, newMax.x)),
                     cellIndex(std::min(oldMinPos.z, newMin.z)), cellIndex(std::max(oldMaxPos.z, newMax.z))};
    auto in = [](const Range& r, int x, int z) { return x >= r.x0 && x <= r.x1 && z >= r.z0 && z <= r.z1; };
    walk(both, [&](int x, int z) {
        const bool wasIn = in(o, x, z), isIn = in(n, x, z);
        VolumeList& list = listOf(x, z, staticVol);
        if (wasIn && !isIn) {
            auto found = std::find(list.begin(), list.end(), vol);
            if (found != list.end())
                list.erase(found);
        } else if (isIn && !wasIn) {
            list.push_back(vol);
        }
    });
}

bool PartitioningGrid::footprint(BoundingVolume& vol, Vec4& worldMin, Vec4& worldMax) const {
    const TransformComponent* t = vol.getSiblingAs<TransformComponent>("transform"_s).lookupNoCheck().get();
    if (!t)
        return false;
    const Matrix4 R = t->getOrientation().generateRotation();
    const Vec4 h = vol.getHitBox();
    // The corners (+-h.x, +-h.y, +-h.z): the extent along world x and z is
    // the sum of the absolute contributions of the three local axes.
    const float ex = std::fabs(R[0][0] * h.x) + std::fabs(R[0][1] * h.y) + std::fabs(R[0][2] * h.z);
    const float ez = std::fabs(R[2][0] * h.x) + std::fabs(R[2][1] * h.y) + std::fabs(R[2][2] * h.z);
    const Vec4 p = t->getPosition();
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
    v->setFootprint(getCellCoords(worldMin), getCellCoords(worldMax));
    fillRectangle(worldMin, worldMax, vol, v->getVolumeType() == BV_WALL);
}

void PartitioningGrid::moveVolume(Handle<BoundingVolume> vol, Vec4, Quaternion, bool staticVol) {
    BoundingVolume* v = vol.lookup().get();
    Vec4 worldMin, worldMax;
    if (!v || !footprint(*v, worldMin, worldMax))
        return;
    removeVolume(v->getPreviousMin(), v->getPreviousMax(), vol, staticVol);
    v->setFootprint(getCellCoords(worldMin), getCellCoords(worldMax));
    fillRectangle(worldMin, worldMax, vol, staticVol);
}

void PartitioningGrid::addWall(Handle<BoundingVolume>) {}

VolumeList& PartitioningGrid::getGridCellList(unsigned x, unsigned z) {
    if (x >= static_cast<unsigned>(columns) || z >= static_cast<unsigned>(rows))
        return noCell();
    return grid[static_cast<size_t>(columns) * z + x];
}

VolumeList& PartitioningGrid::getStaticGridCellList(unsigned x, unsigned z) {
    if (x >= static_cast<unsigned>(columns) || z >= static_cast<unsigned>(rows))
        return noCell();
    return staticGrid[static_cast<size_t>(columns) * z + x];
}

RequestHandle PartitioningGrid::getCellLastRequest(int x, int z) const {
    if (x < 0 || z < 0 || x >= columns || z >= rows)
        return 0;
    return lastRequestMarkings[static_cast<size_t>(columns) * z + x];
}

void PartitioningGrid::setCellLastRequest(int x, int z, RequestHandle request) {
    if (x < 0 || z < 0 || x >= columns || z >= rows)
        return;
    lastRequestMarkings[static_cast<size_t>(columns) * z + x] = request;
}

size_t PartitioningGrid::countEntries() const {
    size_t n = 0;
    for (const VolumeList& l : grid)
        n += l.size();
    for (const VolumeList& l : staticGrid)
        n += l.size();
    return n;
}

// --- Rasterisation ----------------------------------------------------------

void PartitioningGrid::rasterizeTriangle(Vec4 p1, Vec4 p2, Vec4 p3, GridCellAddressList& outList,
                                         RequestHandle request) {
    const Vec4 c1 = getCellCoords(p1), c2 = getCellCoords(p2), c3 = getCellCoords(p3);
    if ((c2.z - c1.z) * (c3.x - c1.x) - (c3.z - c1.z) * (c2.x - c1.x) < 0.0f)
        return;
    Vec4 a, b, c;
    bool bLeft;
    if (c2.z > c1.z) {
        if (c3.z > c2.z) {
            a = c1, b = c2, c = c3, bLeft = true;
        } else if (c1.z > c3.z) {
            a = c3, b = c1, c = c2, bLeft = true;
        } else {
            a = c1, b = c3, c = c2, bLeft = false;
        }
    } else if (c3.z > c2.z && c1.z > c3.z) {
        a = c2, b = c3, c = c1, bLeft = true;
    } else if (c3.z > c2.z) {
        a = c2, b = c1, c = c3, bLeft = false;
    } else {
        a = c3, b = c2, c = c1, bLeft = false;
    }
    if (!(std::isfinite(a.x) && std::isfinite(a.z) && std::isfinite(b.x) && std::isfinite(b.z) && std::isfinite(c.x) &&
          std::isfinite(c.z)))
        return;
    if (c.z == a.z) {
        // All three on one row (in cell terms): the span of their x, with the
        // same margin of one cell as the general case.
        const int left = static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))) - 1;
        const int right = static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))) + 1;
        const int z0 = static_cast<int>(std::floor(a.z)) - 1, z1 = static_cast<int>(std::ceil(a.z)) + 1;
        for (int z = std::max(z0, 0); z <= std::min(z1, rows - 1); ++z)
            listRow(z, left, right, outList, request);
        return;
    }
    const float mid = a.x + (c.x - a.x) / (c.z - a.z) * (b.z - a.z);
    int left, right;
    if (bLeft) {
        left = static_cast<int>(std::floor(b.x));
        right = static_cast<int>(std::ceil(mid));
    } else {
        left = static_cast<int>(std::floor(mid));
        right = static_cast<int>(std::ceil(b.x));
    }
    rasterizeTriangleHelper(static_cast<int>(a.x), static_cast<int>(std::floor(a.z)) - 1, left - 1, right + 1,
                            static_cast<int>(std::ceil(b.z)), outList, request);
    rasterizeTriangleHelper(static_cast<int>(c.x), static_cast<int>(std::ceil(c.z)) + 1, left - 1, right + 1,
                            static_cast<int>(std::floor(b.z)), outList, request);
}

void PartitioningGrid::listRow(int z, int xLeft, int xRight, GridCellAddressList& outList, RequestHandle request) {
    for (int x = std::max(xLeft, 0); x <= std::min(xRight, columns - 1); ++x) {
        RequestHandle& mark = lastRequestMarkings[static_cast<size_t>(columns) * z + x];
        if (request != 0 && mark == request)
            continue;
        outList.push_back(Vec4(static_cast<float>(x), 0.0f, static_cast<float>(z), 1.0f));
        mark = request;
    }
}

void PartitioningGrid::rasterizeTriangleHelper(int pointX, int pointZ, int baseXLeft, int baseXRight, int baseZ,
                                               GridCellAddressList& outList, RequestHandle request) {
    if ((pointZ < 0 && baseZ < 0) || (pointZ >= rows && baseZ >= rows) || (pointX < 0 && baseXRight < 0) ||
        (pointX >= columns && baseXLeft >= columns))
        return;
    const int dz = baseZ - pointZ;
    const int step = dz < 0 ? -1 : 1;
    const double divisor = dz == 0 ? 1.0 : static_cast<double>(dz);
    const float slopeLeft = static_cast<float>((baseXLeft - pointX) / divisor);
    const float slopeRight = static_cast<float>((baseXRight - pointX) / divisor);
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
    for (size_t c = 0; c < cells; ++c) {
        // Tests may murder volumes but never change the lists: indices stay
        // valid. (A trigger function could move a volume; its cells change
        // only in the next frame's registration.)
        collideCellLists(grid[c], staticGrid[c], collisions);
    }
}

void collideCellLists(const VolumeList& dynamicList, const VolumeList& staticList, CollisionList& out) {
    for (size_t j = 0; j < dynamicList.size(); ++j) {
        BoundingVolume* volume = dynamicList[j].lookup().get();
        if (!volume)
            continue;
        for (size_t k = j + 1; k < dynamicList.size(); ++k)
            volume->colliding(dynamicList[k], out);
        for (size_t s = 0; s < staticList.size(); ++s)
            volume->colliding(staticList[s], out);
    }
}

void PartitioningGrid::resolveCollisions(double) {
    FunctionTimeProfiler profile("PartitioningGrid::resolveCollisions"_s, "COLLISION"_s);
    Collision::resolveAll(collisions);
}

// --- Segment queries --------------------------------------------------------

namespace {
SegmentHit noHit() {
    SegmentHit none;
    none.first.t = std::numeric_limits<float>::infinity();
    return none;
}
}  // namespace

SegmentHit PartitioningGrid::castRayAgainstCell(unsigned x, unsigned z, Vec4 start, Vec4 dir, bool checkInteract) {
    SegmentHit best = noHit();
    if (x >= static_cast<unsigned>(columns) || z >= static_cast<unsigned>(rows))
        return best;
    const size_t cell = static_cast<size_t>(columns) * z + x;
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
            if (r.collided && r.t < best.first.t) {
                best.first = r;
                best.second = h;
            }
        }
    return best;
}

SegmentHit PartitioningGrid::checkSegment(Vec4 begin, Vec4 dir, bool checkInteract) {
    SegmentHit best = noHit();
    const Vec4 end = begin + dir;
    const Vec4 b = getCellCoords(begin), e = getCellCoords(end);
    const float dx = e.x - b.x, dz = e.z - b.z;
    if (!(std::isfinite(dx) && std::isfinite(dz)))
        return best;
    const int sx = dx > 0.0f ? 1 : (dx < 0.0f ? -1 : 0);
    const int sz = dz > 0.0f ? 1 : (dz < 0.0f ? -1 : 0);
    const float adx = std::fabs(dx), adz = std::fabs(dz);
    // No walk may visit more cells than the grid holds along its axis plus
    // the stretch outside it.
    auto consider = [&](int x, int z) {
        if (x >= 0 && x < columns && z >= 0 && z < rows) {
            SegmentHit r =
                castRayAgainstCell(static_cast<unsigned>(x), static_cast<unsigned>(z), begin, dir, checkInteract);
            if (r.first.collided && r.first.t < best.first.t)
                best = r;
        }
    };
    // The minor coordinate advances outside the grid too, so a segment that
    // starts outside enters the grid on its own line.
    if (adx > adz) {
        int err = static_cast<int>(adx * 0.5f - adz);
        int z = cellIndex(b.z);
        int x = static_cast<int>(std::floor(b.x));
        const int xEnd = static_cast<int>(std::floor(e.x + static_cast<float>(sx)));
        while (x != xEnd) {
            consider(x, z);
            if (err < 0) {
                err = static_cast<int>(static_cast<float>(err) + adx);
                z = z + sz;
            }
            err = static_cast<int>(static_cast<float>(err) - adz);
            x += sx;
        }
    } else if (adz > 0.0f) {
        int err = static_cast<int>(adz * 0.5f - adx);
        int x = cellIndex(b.x);
        int z = static_cast<int>(std::floor(b.z));
        const int zEnd = static_cast<int>(std::floor(e.z + static_cast<float>(sz)));
        while (z != zEnd) {
            consider(x, z);
            if (err < 0) {
                err = static_cast<int>(static_cast<float>(err) + adz);
                x = x + sx;
            }
            err = static_cast<int>(static_cast<float>(err) - adx);
            z += sz;
        }
    }
    return best;
}

// --- Debug view -------------------------------------------------------------

void PartitioningGrid::applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) {
    GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>();
    IDebugDrawCollector* draw = IDebugDrawCollector::resolve(dcc);
    if (!config || !config->getDebugDrawPartitioningGrid() || !draw)
        return;
    const Vec4 blue(0, 0, 1, 1);
    const float h = cellSize * 0.5f;
    for (int z = 0; z < rows; ++z)
        for (int x = 0; x < columns; ++x) {
            const Vec4 c = calcCellWorldCoords(static_cast<unsigned>(x), static_cast<unsigned>(z));
            if (z == 0)
                draw->addVector3D(LS_LINE, Vec4(c.x - h, 0.1f, c.z - h, 1), Vec4(cellSize, 0, 0, 0), blue);
            if (x == 0)
                draw->addVector3D(LS_LINE, Vec4(c.x - h, 0.1f, c.z - h, 1), Vec4(0, 0, cellSize, 0), blue);
            draw->addVector3D(LS_LINE, Vec4(c.x + h, 0.1f, c.z - h, 1), Vec4(0, 0, cellSize, 0), blue);
            draw->addVector3D(LS_LINE, Vec4(c.x - h, 0.1f, c.z + h, 1), Vec4(cellSize, 0, 0, 0), blue);
        }
}
