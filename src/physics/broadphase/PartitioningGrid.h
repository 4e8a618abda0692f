#pragma once

#include "core/level/AbstractComponent.h"
#include "core/math/Quaternion.h"
#include "core/math/Random.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "physics/broadphase/SettleCounts.h"
#include "physics/broadphase/SubStepSettler.h"
#include "physics/contacts/Collision.h"
#include "physics/shapes/RayCollision.h"
#include "reflection/runtime/EnableReflector.h"

#include <boost/container/small_vector.hpp>

#include <cstdint>
#include <utility>
#include <vector>

class BoundingVolume;

// One volume's entry in a cell: the volume's handle, and beside it what a
// reader of the grid keeps about the volume's owner (the renderer's culling
// keeps the component that draws it, and where that component's culling
// record is), so that a walk over many cells reads the cells rather than
// every volume and component they lead to. A new entry keeps nothing, and
// what an entry keeps is dropped when the volume or one of its ancestors
// moves in the object tree (the owner may then be another object).
struct GridEntry : Handle<BoundingVolume> {
    // Implicit: an entry is made wherever a volume enters a cell.
    GridEntry(const Handle<BoundingVolume>& volume) : Handle<BoundingVolume>(volume) {}  // NOLINT
    Handle<AbstractComponent> kept;
    // A number the reader keeps with `kept`; kNothingKept when none.
    uint32_t keptIndex = kNothingKept;
    static constexpr uint32_t kNothingKept = 0xffffffffu;
};
// A run of cells of one row: the columns x0 to x1 (both included) of row z.
struct GridCellRun {
    int z;
    int x0;
    int x1;
};
typedef std::vector<GridCellRun> GridCellRunList;
// The volumes of one cell, in the order they were added. Most cells list
// one volume at most; it is held in the cell itself, so that walking a row of
// cells (culling, the broad phase) reads the cells' array rather than a heap
// block per cell. More spill to the heap as a vector's would.
typedef boost::container::small_vector<GridEntry, 1> VolumeList;
// One list per cell; the cell in column x and row z is entry columns * z + x.
typedef std::vector<VolumeList> VolumeListGrid;
// One request mark per cell, laid out like VolumeListGrid.
typedef std::vector<RequestHandle> RequestMarkGrid;
// Cells named as (x, 0, z, 1), the column and row as floats.
typedef std::vector<Vec4> GridCellAddressList;
// The nearest hit of a segment query and the volume hit (id 0 for none).
typedef std::pair<RayCollision, Handle<BoundingVolume>> SegmentHit;

// The pair tests of one cell of a broad phase: each dynamic volume against
// the later dynamic ones and against the static ones, through its colliding;
// contacts go to out. Handles that do not resolve are skipped. A pair of
// dynamic volumes whose earlier one's table refuses the other while the
// other's table tests it is offered the other way round.
void collideCellLists(const VolumeList& dynamicList, const VolumeList& staticList, CollisionList& out);
// Whether a pair of a cell goes to its later volume. A pair is offered to
// the earlier volume of the cell. The rows of the collision table mirror
// each other, so which side receives the pair does not matter, except for a
// volume that rewrites its own row: a force volume refuses boxes, while a
// box's row reaches it as a container. Moving re-lists a volume last in its
// cells, so the box may be the earlier one in one frame and the later one in
// the next; the pair goes to whichever side tests it, or the push would stop
// as soon as the body moves.
bool pairGoesToTheLater(const BoundingVolume& earlier, const BoundingVolume& later);

// A uniform grid of square cells over the XZ plane of one map, the
// component "partitioning" of the map's child ".MapData_partitioningGrid".
// Every bounding volume of the map is listed in each cell its footprint
// covers: walls in the cell's static list, the others in its dynamic list.
// The broad phase tests the volumes that share a cell, segment queries walk
// the cells along a line, and the renderer's culling scan-converts the
// view's footprint into cells. The grid owns the contacts of the frame until
// they are resolved.
//
// A world point p has the fractional cell coordinates
// ((p.x - position.x) + size.x / 2) / cellSize and the same with z; a
// coordinate becomes an index by truncation toward zero.
//
// A volume leaves its cells when it dies or moves to another map, so the
// lists hold live volumes; readers still skip handles that do not resolve.
class PartitioningGrid : public AbstractComponent {
    ENABLE_REFLECTOR_AND_DC(PartitioningGrid)
public:
    // Calls updateSize.
    void onLoadBegin() override;
    // Lists a volume not yet listed, in the static lists when it is a wall.
    void addVolume(Handle<BoundingVolume> vol);
    // Changes nothing: walls come in through addVolume.
    void addWall(Handle<BoundingVolume> vol);
    uint32_t getRows() const { return static_cast<uint32_t>(rows); }
    uint32_t getColumns() const { return static_cast<uint32_t>(columns); }
    // The setters store only; updateSize rebuilds the cells.
    void setSize(Vec4 s) { size = s; }
    Vec4 getSize() const { return size; }
    void setPosition(Vec4 pos) { position = pos; }
    Vec4 getPosition() const { return position; }
    void setCellSize(float s) { cellSize = s; }
    float getCellSize() const { return cellSize; }
    // Rebuilds the cells for the current size and cell size, keeping the
    // lists and marks of the cells inside both the old and the new extent.
    // A cell size that is not positive, or a size that would make more than
    // MAX_CELLS cells (or a negative count), is refused with an error in the
    // log; the cells stay as they are.
    void updateSize();
    // (cx, 0, cz, 1): the fractional cell coordinates of a world point.
    Vec4 getCellCoords(Vec4 position) const;
    // Re-registers a volume after it moved: out of the cells stored in its
    // previousMin/previousMax, into those of its current footprint. The old
    // position and orientation are not used.
    void moveVolume(Handle<BoundingVolume> vol, Vec4 oldPosition, Quaternion oldOrientation, bool staticVol);
    //! \cond
    // Re-registers a volume after it moved between the physics step's
    // sub-steps: out of the cells of its recorded footprint that its current
    // one leaves, into those it enters; it keeps its place in the lists of
    // the cells it stays in. Engine code only.
    void followVolume(BoundingVolume& vol, bool staticVol);
    //! \endcond
    // Moves vol from the cell rectangle oldMin..oldMax (cell coordinates) to
    // that of the world corners minPos..maxPos, touching only the cells that
    // differ.
    void moveRectangle(Vec4 oldMinPos, Vec4 oldMaxPos, Vec4 minPos, Vec4 maxPos, Handle<BoundingVolume> vol,
                       bool staticVol);
    // The broad phase: in every cell, each dynamic volume against the later
    // dynamic ones and against the static ones, through its colliding.
    void checkCollisions();
    // Resolves the frame's contacts in the order found and frees them. The
    // frame time is not used.
    void resolveCollisions(double frameTime);
    // ---- between the physics step's sub-steps: the solid contacts of what
    // ---- moved (see SubStepSettler, which does the work on this grid's
    // ---- cells).
    //! \cond
    // Lists the cells of the moved volume's footprint (as registered) for
    // settleMovedCells under `mark`; answers whether it is the first volume
    // listed under that mark.
    bool listMovedCells(const BoundingVolume& moved, uint64_t mark);
    // Tests the pairs with a moved volume in the listed cells and resolves
    // their contacts (SubStepSettler::settle).
    void settleMovedCells(uint64_t mark, SettleCounts& counts);
    //! \endcond
    // Removes vol from every cell of the rectangle min..max (cell
    // coordinates).
    void removeVolume(const Vec4& min, const Vec4& max, Handle<BoundingVolume> vol, bool staticVol);
    // Drops what readers keep beside vol's entries in the cells of the
    // rectangle min..max (cell coordinates), dynamic and static.
    void forgetKept(const Vec4& min, const Vec4& max, Handle<BoundingVolume> vol);
    // World centre of cell (x, z).
    Vec4 calcCellWorldCoords(unsigned x, unsigned z) const;
    // Appends vol to every cell of the rectangle of the world corners.
    void fillRectangle(Vec4 minPos, Vec4 maxPos, Handle<BoundingVolume> vol, bool staticVol);

    // The cell lists and marks; a cell outside the grid answers an empty
    // list and mark 0 (writes to it are dropped).
    VolumeList& getGridCellList(unsigned x, unsigned z);
    // The cells of row z, getColumns() of them in column order (their moving
    // volumes, as getGridCellList); null for a row outside the grid.
    VolumeList* getGridRow(unsigned z);
    VolumeList& getStaticGridCellList(unsigned x, unsigned z);
    RequestHandle getCellLastRequest(int x, int z) const;
    void setCellLastRequest(int x, int z, RequestHandle request);

    // Appends every cell that the closed world triangle meets to outList
    // (a little more at most, never less). Only triangles of non-negative
    // winding in cell space are listed. With a
    // request ticket, a cell already marked with it is skipped and every
    // listed cell is marked, so that many triangles of one query list each
    // cell once.
    void rasterizeTriangle(Vec4 p1, Vec4 p2, Vec4 p3, GridCellAddressList& outList, RequestHandle request = 0);
    // The same cells in the same order and under the same marks, as runs of
    // neighbouring cells of a row: a reader walks a run through getGridRow
    // without a cell address per cell.
    void rasterizeTriangleRuns(Vec4 p1, Vec4 p2, Vec4 p3, GridCellRunList& outRuns, RequestHandle request = 0);
    // Scan-converts one triangle with apex (pointX, pointZ) and a horizontal
    // base on row baseZ from baseXLeft to baseXRight.
    void rasterizeTriangleHelper(int pointX, int pointZ, int baseXLeft, int baseXRight, int baseZ,
                                 GridCellAddressList& outList, RequestHandle request);

    // The nearest volume that the segment begin..begin + dir hits, walking
    // every cell it passes through (a segment along y: its one cell), in
    // order, until nothing nearer can follow; with checkInteract only
    // interaction targets count. Partitioning dummies are never hit.
    SegmentHit checkSegment(Vec4 begin, Vec4 dir, bool checkInteract = false);
    // The nearest hit among the volumes of one cell (each tested once).
    SegmentHit castRayAgainstCell(unsigned x, unsigned z, Vec4 start, Vec4 dir, bool checkInteract);

    // The grid's lines and a label over every cell ("column row", "[last
    // request mark]", "<static count> <moving count>"), when the
    // partitioning-grid debug switch is set.
    void applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) override;

    const CollisionList& getCollisions() const { return collisions; }
    // Entries of live and dead volumes over all cells, dynamic and static.
    size_t countEntries() const;

    // The most cells a grid may have.
    static constexpr long long MAX_CELLS = 1 << 22;
    // A cell coordinate truncated toward zero into a cell index, kept well
    // within int range: a coordinate beyond +-2e9 (or not a number) gives an
    // index far outside every grid, which clipping to the grid then drops.
    static int cellIndex(float c);

protected:
    PartitioningGrid();
    ~PartitioningGrid() override;

private:
    struct Range {
        int x0, x1, z0, z1;
    };
    // Walks the cells of a range clipped to the grid (columns and rows below
    // 0 or at or beyond the far edge are left out), column by column.
    template <class F>
    void walk(const Range& r, F&& f);
    static Range rangeOf(const Vec4& minCell, const Vec4& maxCell);
    // Lists the cells xLeft..xRight (clipped to the grid) of row z, which is
    // inside the grid, under the request-mark rule of rasterizeTriangle.
    void listRow(int z, int xLeft, int xRight, GridCellAddressList& outList, RequestHandle request);
    // The same as runs.
    void listRowRuns(int z, int xLeft, int xRight, GridCellRunList& outRuns, RequestHandle request);
    // The rows of the closed triangle: row(z, xLeft, xRight) for each row it
    // meets, in order, the columns not yet clipped to the grid.
    template <class Row>
    void forEachTriangleRow(Vec4 p1, Vec4 p2, Vec4 p3, Row&& row);
    // The footprint's world corners; false when vol or its transform does
    // not resolve.
    bool footprint(BoundingVolume& vol, Vec4& worldMin, Vec4& worldMax) const;
    VolumeList& listOf(int x, int z, bool staticVol) {
        return (staticVol ? staticGrid : grid)[static_cast<size_t>(columns) * z + x];
    }
    // The cells of a volume's registered footprint, clipped to the grid.
    Range cellsOf(const BoundingVolume& vol) const;

    int rows;
    int columns;
    Vec4 size;
    Vec4 position;
    VolumeListGrid grid;
    VolumeListGrid staticGrid;
    RequestMarkGrid lastRequestMarkings;
    float cellSize;
    CollisionList collisions;
    SubStepSettler settler;

    friend class SubStepSettler;
};
