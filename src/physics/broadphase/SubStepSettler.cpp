#include "physics/broadphase/SubStepSettler.h"

#include "core/profiler/FunctionTimeProfiler.h"
#include "physics/broadphase/PartitioningGrid.h"
#include "physics/shapes/BoundingVolume.h"

#include <algorithm>
#include <cmath>

namespace {
// The pair's test between sub-steps, with the receiver the broad phase
// would give it; counted when it gets the full test.
inline void settlePair(BoundingVolume& earlier, BoundingVolume& later, CollisionList& out, SettleCounts& counts) {
    BoundingVolume& receiver = pairGoesToTheLater(earlier, later) ? later : earlier;
    BoundingVolume& other = &receiver == &earlier ? later : earlier;
    if (!receiver.canMakeSolidContact(other))
        return;
    ++counts.pairTests;
    receiver.testPair(other, out);
}
}  // namespace

SubStepSettler::~SubStepSettler() {
    Collision::destroyAll(collisions);
}

bool SubStepSettler::listMoved(const PartitioningGrid& grid, const BoundingVolume& moved, uint64_t mark) {
    const bool first = listedUnder != mark;
    if (first) {
        listedUnder = mark;
        movedCells.clear();
    }
    if (movedCellMarks.size() != grid.grid.size())
        movedCellMarks.assign(grid.grid.size(), 0);
    const PartitioningGrid::Range r = grid.cellsOf(moved);
    for (int z = r.z0; z <= r.z1; ++z)
        for (int x = r.x0; x <= r.x1; ++x) {
            const size_t cell = static_cast<size_t>(grid.columns) * z + x;
            if (movedCellMarks[cell] != mark) {
                movedCellMarks[cell] = mark;
                movedCells.push_back(static_cast<uint32_t>(cell));
            }
        }
    return first;
}

SubStepSettler::Entry SubStepSettler::entryOf(const PartitioningGrid& grid, BoundingVolume* vol) {
    Entry e{vol, 0, -1, 0, -1, 0.0f, 0.0f, 0.0f, 0.0f};
    if (!vol)
        return e;
    const PartitioningGrid::Range cells = grid.cellsOf(*vol);
    e.x0 = cells.x0;
    e.x1 = cells.x1;
    e.z0 = cells.z0;
    e.z1 = cells.z1;
    // What the shape covers across the floor, in cell units, around the
    // middle of its footprint. The footprint reaches as far from the middle
    // as the hit box's full extents: twice a box's, and for a sphere (whose
    // hit box's x is its diameter) as far as its turned hit box does.
    // Any other shape is taken to reach as far as the footprint.
    const Vec4 lo = vol->getPreviousMin(), hi = vol->getPreviousMax();
    e.x = (lo.x + hi.x) * 0.5f;
    e.z = (lo.z + hi.z) * 0.5f;
    float share = 0.5f;
    switch (vol->getVolumeType()) {
        case BV_SPHERE:
            e.halfX = e.halfZ = std::fabs(vol->getHitBox().x) * 0.5f / grid.cellSize;
            return e;
        case BV_BOX:
        case BV_WALL:
        case BV_DOOR:
        case BV_PLAYER:
        case BV_SHADOW:
        case BV_CONTAINER:
            share = 0.25f;
            break;
        default:
            break;
    }
    e.halfX = (hi.x - lo.x) * share;
    e.halfZ = (hi.z - lo.z) * share;
    return e;
}

bool SubStepSettler::Entry::firstSharedAt(const Entry& other, int cellX, int cellZ) const {
    // Two volumes that share several cells are tested in the first of them
    // (the lowest row, then the lowest column): where their cell ranges
    // begin to overlap. And only when their shapes' extents across the
    // floor overlap, with a little to spare for the rounding of the cell
    // coordinates.
    constexpr float spare = 1e-3f;
    return std::max(x0, other.x0) == cellX && std::max(z0, other.z0) == cellZ &&
           std::fabs(x - other.x) <= halfX + other.halfX + spare &&
           std::fabs(z - other.z) <= halfZ + other.halfZ + spare;
}

void SubStepSettler::settleCell(const PartitioningGrid& grid, size_t cell, uint64_t mark, SettleCounts& counts) {
    const VolumeList& dynamicList = grid.grid[cell];
    const VolumeList& staticList = grid.staticGrid[cell];
    const int x = static_cast<int>(cell % static_cast<size_t>(grid.columns));
    const int z = static_cast<int>(cell / static_cast<size_t>(grid.columns));
    cellVolumes.clear();
    cellMoved.clear();
    for (size_t i = 0; i < dynamicList.size(); ++i) {
        BoundingVolume* v = dynamicList[i].lookup().get();
        if (v && v->movedUnder(mark))
            cellMoved.push_back(static_cast<uint32_t>(i));
        cellVolumes.push_back(entryOf(grid, v));
    }
    if (cellMoved.empty())
        return;
    ++counts.cells;
    cellWalls.clear();
    for (const GridEntry& entry : staticList)
        if (BoundingVolume* wall = entry.lookup().get())
            cellWalls.push_back(entryOf(grid, wall));
    const size_t n = cellVolumes.size();
    for (size_t j = 0; j < n; ++j) {
        const Entry& earlier = cellVolumes[j];
        if (!earlier.volume)
            continue;
        // The pairs of the cell in the order of the broad phase, those with
        // a moved volume in them: a moved volume with every later one and
        // with the walls, any other with the later moved ones.
        if (earlier.volume->movedUnder(mark)) {
            for (size_t k = j + 1; k < n; ++k)
                if (const Entry& later = cellVolumes[k]; later.volume && earlier.firstSharedAt(later, x, z))
                    settlePair(*earlier.volume, *later.volume, collisions, counts);
            for (const Entry& wall : cellWalls)
                if (earlier.firstSharedAt(wall, x, z) && earlier.volume->canMakeSolidContact(*wall.volume)) {
                    ++counts.pairTests;
                    earlier.volume->testPair(*wall.volume, collisions);
                }
        } else {
            for (const uint32_t k : cellMoved)
                if (k > j && earlier.firstSharedAt(cellVolumes[k], x, z))
                    settlePair(*earlier.volume, *cellVolumes[k].volume, collisions, counts);
        }
    }
}

void SubStepSettler::forgetCells() {
    movedCells.clear();
    movedCellMarks.clear();
}

void SubStepSettler::settle(const PartitioningGrid& grid, uint64_t mark, SettleCounts& counts) {
    FunctionTimeProfiler profile("PartitioningGrid::settleMovedCells"_s, "COLLISION"_s);
    // A contact's resolution changes no list: the cells stay valid.
    for (const uint32_t cell : movedCells)
        if (cell < grid.grid.size())
            settleCell(grid, cell, mark, counts);
    movedCells.clear();
    Collision::resolveAll(collisions);
}
