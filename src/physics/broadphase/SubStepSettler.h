#pragma once

#include "physics/broadphase/SettleCounts.h"
#include "physics/contacts/Collision.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class BoundingVolume;
class PartitioningGrid;

// The solid contacts of one partitioning grid between the physics step's
// sub-steps, at the cost of what moved: the step marks each volume that
// moved (BoundingVolume::markMoved) and lists its cells here (listMoved);
// settle then tests, in those cells only, the pairs with a moved volume in
// them and resolves the contacts found. Triggers, colliders and the frame's
// other pair work wait for the grid's broad phase after the last sub-step.
//
// The listed cells: each cell once per mark. A cell remembers the mark it
// was last listed under, so listing it again under the same mark adds
// nothing; the first volume listed under a new mark drops what was listed
// under the old one. Marks are never reused, so nothing has to be cleared
// between settlings. The marks are sized with the grid's cells when first
// needed; a grid whose cells are laid out anew says so (forgetCells).
class SubStepSettler {
public:
    SubStepSettler() = default;
    ~SubStepSettler();
    SubStepSettler(const SubStepSettler&) = delete;
    SubStepSettler& operator=(const SubStepSettler&) = delete;

    // Lists the cells of the moved volume's registered footprint in `grid`
    // under `mark`; answers whether it is the first volume listed under that
    // mark.
    bool listMoved(const PartitioningGrid& grid, const BoundingVolume& moved, uint64_t mark);
    // The solid pairs of the listed cells that hold a volume moved under
    // `mark`: in each cell, in the order of the broad phase, every pair with
    // a moved volume in it, tested once (in the first cell the two share)
    // and only when their shapes' extents across the floor overlap and the
    // pair can make a solid contact (BoundingVolume::canMakeSolidContact),
    // through the table's test alone (no colliders, no trigger function);
    // walls against moved volumes alike. The
    // contacts are resolved in the order found and freed, and the list is
    // emptied. Pairs without a moved volume, and cells without one, are not
    // looked at: nothing in them changed since the last sub-step.
    void settle(const PartitioningGrid& grid, uint64_t mark, SettleCounts& counts);
    // Drops the listed cells and their marks: the grid's cells were laid
    // out anew.
    void forgetCells();

private:
    // A volume of a cell as settling reads it: its cells, and the middle
    // and half extents across the floor (in cell units) of what its shape
    // covers.
    struct Entry {
        BoundingVolume* volume;
        int x0, x1, z0, z1;
        float x, z, halfX, halfZ;
        // Whether the pair is tested in cell (cellX, cellZ).
        bool firstSharedAt(const Entry& other, int cellX, int cellZ) const;
    };
    static Entry entryOf(const PartitioningGrid& grid, BoundingVolume* vol);
    // The solid pairs of one listed cell.
    void settleCell(const PartitioningGrid& grid, size_t cell, uint64_t mark, SettleCounts& counts);

    std::vector<uint32_t> movedCells;
    std::vector<uint64_t> movedCellMarks;
    uint64_t listedUnder = 0;  // the mark movedCells was listed under
    // Reused by settleCell: the cell's volumes, walls and moved volumes.
    std::vector<Entry> cellVolumes;
    std::vector<Entry> cellWalls;
    std::vector<uint32_t> cellMoved;
    CollisionList collisions;
};
