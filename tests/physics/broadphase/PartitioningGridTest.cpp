/*
 * Tests the partitioning grid as a component on its own: its sizing and refusal of bad sizes,
 * filling, removing and moving rectangles in its cell lists, rasterising triangles into cell
 * addresses and runs, clipping huge or NaN footprints, and walking segments. A fixture adds the
 * grid to an entity under the level, sized() gives it unit cells, and cellsOf() scans every cell
 * to report where a volume is listed. Each test sets a size before it fills cells, because an
 * unsized grid has no cells. The triangle cover is checked against triangleMeetsCell, a
 * separating-axis test done in double precision in cell coordinates.
 */
#include "support/PhysicsTestSupport.h"

#include "core/level/MapRootEntity.h"
#include "core/math/Random.h"
#include "physics/broadphase/PartitioningGrid.h"

#include <cmath>
#include <limits>
#include <set>

using namespace physicstest;

namespace {

class PartitioningGridTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // The holder gets the same entity name that the broad-phase tests use to find a map's grid
        // by path.
        Handle<Entity> holder = newEntity(up(level), ".MapData_partitioningGrid");
        gridHandle = get(holder)->addComponent<PartitioningGrid>(str("partitioning"));
        // ASSERT in SetUp stops the test before any body runs, so every later g() can dereference
        // without a null check.
        ASSERT_NE(g(), nullptr);
    }
    // Looks the handle up on each call rather than caching a pointer.
    PartitioningGrid* g() { return get(gridHandle); }
    // A grid of columns x rows cells of size 1 with its lower corner at the
    // origin.
    void sized(int columns, int rows) {
        g()->setCellSize(1.0f);
        g()->setSize(Vec4(float(columns), 0, float(rows), 0));
        // The position is the grid's centre: for a 4 x 4 grid the centre is (2, 0, 2), so cell (0,
        // 0) spans world x and z in [0, 1) and world coordinates equal cell coordinates.
        g()->setPosition(Vec4(columns * 0.5f, 0, rows * 0.5f, 0));
        // Size and cell size take effect only here, as the next test checks.
        g()->updateSize();
    }
    // The cells listing h, as "x,z" texts in cell order.
    std::vector<std::string> cellsOf(Handle<BoundingVolume> h, bool statics = false) {
        std::vector<std::string> out;
        // Rows run outside and columns inside, so the texts come in row-major order, and a cell
        // that lists h twice appears twice.
        for (unsigned z = 0; z < g()->getRows(); ++z)
            for (unsigned x = 0; x < g()->getColumns(); ++x) {
                const VolumeList& l = statics ? g()->getStaticGridCellList(x, z) : g()->getGridCellList(x, z);
                for (const Handle<BoundingVolume>& e : l)
                    if (e == h)
                        out.push_back(std::to_string(x) + "," + std::to_string(z));
            }
        return out;
    }
    Handle<PartitioningGrid> gridHandle;
};

using Cells = std::vector<std::string>;

// Resizing from 4 x 4 to 6 x 2 keeps the eight cells with x < 4 and z < 2 that both grids share,
// with their lists and their request stamps.
TEST_F(PartitioningGridTest, SizingKeepsTheCommonCellsAndRefusesAbsurdSizes) {
    EXPECT_EQ(g()->getRows(), 0u);
    EXPECT_EQ(g()->getColumns(), 0u);
    EXPECT_EQ(g()->getCellSize(), 1.0f);
    Thing a = thing<void>("A", Vec4(0, 0, 0), BV_BOX);
    // There are no cells yet, so the fill records nothing; countEntries after sizing shows it left
    // no trace.
    g()->fillRectangle(Vec4(-5, 0, -5, 1), Vec4(5, 0, 5, 1), a.volume, false);  // no cells yet
    sized(4, 4);
    EXPECT_EQ(g()->countEntries(), 0u);
    g()->fillRectangle(Vec4(0.5f, 0, 0.5f, 1), Vec4(3.5f, 0, 3.5f, 1), a.volume, false);
    // Cell (3, 1) lies inside both the old grid and the new one, so its stamp of 9 must survive
    // the resize.
    g()->setCellLastRequest(3, 1, 9);
    g()->setSize(Vec4(6, 0, 2, 0));
    EXPECT_EQ(g()->getRows(), 4u);  // nothing until updateSize
    g()->updateSize();
    EXPECT_EQ(g()->getColumns(), 6u);
    EXPECT_EQ(g()->getRows(), 2u);
    EXPECT_EQ(cellsOf(a.volume), (Cells{"0,0", "1,0", "2,0", "3,0", "0,1", "1,1", "2,1", "3,1"}));
    EXPECT_EQ(g()->getCellLastRequest(3, 1), 9u);

    // Captures log lines so that the five refusals can be counted as errors.
    frametest::LogLines log;
    struct Bad {
        float cellSize;
        Vec4 size;
    } bad[] = {{0.0f, Vec4(10, 0, 10, 0)},
               {-1.0f, Vec4(10, 0, 10, 0)},
               {1.0f, Vec4(-10, 0, 10, 0)},
               {1e-6f, Vec4(100, 0, 100, 0)},
               {1.0f, Vec4(1e30f, 0, 1e30f, 0)}};
    // Each bad pair is refused whole: zero or negative cell sizes, a negative size, 1e8 cells a
    // side from a cell size of 1e-6, and a size of 1e30. The grid keeps its 6 x 2 shape.
    for (const Bad& b : bad) {
        g()->setCellSize(b.cellSize);
        g()->setSize(b.size);
        g()->updateSize();
        EXPECT_EQ(g()->getColumns(), 6u) << b.cellSize;
        EXPECT_EQ(g()->getRows(), 2u) << b.cellSize;
    }
    EXPECT_EQ(log.count("refused", Logger_::I_ERROR), 5u);
    // Outside the grid the accessors answer nothing.
    EXPECT_TRUE(g()->getGridCellList(6, 0).empty());
    // Column 6 is one past the last column and -1 is one before the first; both read as empty or
    // zero.
    EXPECT_EQ(g()->getCellLastRequest(-1, 0), 0u);
}

// Every case lies on z = 1.5, so it falls in row 1; only the x range changes.
TEST_F(PartitioningGridTest, RectanglesFollowTheBoundsRules) {
    sized(4, 4);
    Thing a = thing<void>("A", Vec4(0, 0, 0), BV_BOX);
    struct Case {
        float x0, x1;
        Cells cells;
    } cases[] = {
        {-1.2f, 0.5f, {"0,1"}},        // column -1 skipped
        {-0.7f, -0.2f, {"0,1"}},       // both ends truncate to 0
        {2.5f, 9.0f, {"2,1", "3,1"}},  // stops at the high edge
        {1.0f, 1.9f, {"1,1"}},
    };
    for (const Case& c : cases) {
        g()->fillRectangle(Vec4(c.x0, 0, 1.5f, 1), Vec4(c.x1, 0, 1.5f, 1), a.volume, false);
        EXPECT_EQ(cellsOf(a.volume), c.cells) << c.x0 << ".." << c.x1;
        // Removing over a rectangle larger than the grid clears every dynamic entry of the volume,
        // so each case starts from empty lists.
        g()->removeVolume(Vec4(-10, 0, -10, 1), Vec4(10, 0, 10, 1), a.volume, false);
        EXPECT_TRUE(cellsOf(a.volume).empty());
    }
    // Twice filled, once removed; static lists apart.
    g()->fillRectangle(Vec4(0, 0, 0, 1), Vec4(1.5f, 0, 0.5f, 1), a.volume, false);
    g()->fillRectangle(Vec4(0, 0, 0, 1), Vec4(1.5f, 0, 0.5f, 1), a.volume, false);
    g()->fillRectangle(Vec4(0, 0, 0, 1), Vec4(0.5f, 0, 0.5f, 1), a.volume, true);
    // The two dynamic fills each list the volume in cells 0 and 1 of row 0. The static fill goes
    // to a separate list that cellsOf reads only when asked.
    EXPECT_EQ(cellsOf(a.volume), (Cells{"0,0", "0,0", "1,0", "1,0"}));
    g()->removeVolume(Vec4(0, 0, 0, 1), Vec4(1, 0, 0, 1), a.volume, false);
    // One removal drops both copies from each cell it covers and leaves the static entry alone.
    EXPECT_TRUE(cellsOf(a.volume).empty());
    EXPECT_EQ(cellsOf(a.volume, true), (Cells{"0,0"}));

    // moveRectangle touches only the cells that differ.
    g()->fillRectangle(Vec4(0, 0, 0, 1), Vec4(1.5f, 0, 0.5f, 1), a.volume, false);
    // The old and new rectangles both cover cells (0,0) and (1,0), so nothing is added or removed
    // and each cell keeps its single entry.
    g()->moveRectangle(Vec4(0.1f, 0, 0.1f, 1), Vec4(1.2f, 0, 0.3f, 1), Vec4(0.4f, 0, 0.4f, 1), Vec4(1.9f, 0, 0.9f, 1),
                       a.volume, false);
    EXPECT_EQ(cellsOf(a.volume), (Cells{"0,0", "1,0"}));
    g()->moveRectangle(Vec4(0, 0, 0, 1), Vec4(1.5f, 0, 0.5f, 1), Vec4(1.5f, 0, 0.5f, 1), Vec4(2.5f, 0, 1.5f, 1),
                       a.volume, false);
    // The old cells are (0,0) and (1,0), the new ones (1,0), (2,0), (1,1) and (2,1): (0,0) is
    // removed, (1,0) is kept once and the other three are added.
    EXPECT_EQ(cellsOf(a.volume), (Cells{"1,0", "2,0", "1,1", "2,1"}));
}

TEST_F(PartitioningGridTest, TrianglesListTheCellsTheyCover) {
    sized(10, 10);
    auto cells = [](const GridCellAddressList& l) {
        Cells out;
        for (const Vec4& c : l)
            out.push_back(std::to_string(int(c.x)) + "," + std::to_string(int(c.z)));
        return out;
    };
    GridCellAddressList none;
    g()->rasterizeTriangle(Vec4(2, 0, 2, 1), Vec4(6, 0, 2, 1), Vec4(2, 0, 6, 1), none);
    // The triangle winds the wrong way for the rasteriser, which then lists no cells; callers must
    // order the corners, as the cover test below does.
    EXPECT_TRUE(none.empty());  // negative winding
    GridCellAddressList one;    // the same with two points swapped
    g()->rasterizeTriangle(Vec4(2, 0, 2, 1), Vec4(2, 0, 6, 1), Vec4(6, 0, 2, 1), one);
    ASSERT_FALSE(one.empty());
    // Conservative: every cell the triangle touches is listed.
    const Cells c = cells(one);
    for (const char* inside : {"2,2", "3,3", "5,2", "2,5", "4,3"})
        EXPECT_NE(std::find(c.begin(), c.end(), inside), c.end()) << inside;
    for (const char* outside : {"9,9", "8,8", "0,9"})
        EXPECT_EQ(std::find(c.begin(), c.end(), outside), c.end()) << outside;

    // Two overlapping triangles under one ticket list each cell once; with
    // ticket 0 the shared cells come twice.
    GridCellAddressList ticketed, plain;
    // A nonzero ticket stamps each listed cell, so a second triangle under the same ticket skips
    // the cells already stamped. Ticket 0 does no such filtering.
    const RequestHandle ticket = getNextRequestHandle();
    g()->rasterizeTriangle(Vec4(2, 0, 2, 1), Vec4(2, 0, 6, 1), Vec4(6, 0, 2, 1), ticketed, ticket);
    g()->rasterizeTriangle(Vec4(3, 0, 3, 1), Vec4(3, 0, 7, 1), Vec4(7, 0, 3, 1), ticketed, ticket);
    Cells t = cells(ticketed);
    std::sort(t.begin(), t.end());
    EXPECT_EQ(std::adjacent_find(t.begin(), t.end()), t.end());
    g()->rasterizeTriangle(Vec4(2, 0, 2, 1), Vec4(2, 0, 6, 1), Vec4(6, 0, 2, 1), plain, 0);
    g()->rasterizeTriangle(Vec4(3, 0, 3, 1), Vec4(3, 0, 7, 1), Vec4(7, 0, 3, 1), plain, 0);
    EXPECT_GT(plain.size(), ticketed.size());

    // A flat triangle (one row of cells) lists its row span.
    GridCellAddressList flat;
    // The three corners share z = 4.5, so the triangle is degenerate; it still lists the cells
    // from x 2 to 6 in row 4.
    g()->rasterizeTriangle(Vec4(2, 0, 4.5f, 1), Vec4(6, 0, 4.5f, 1), Vec4(4, 0, 4.5f, 1), flat);
    Cells f = cells(flat);
    for (const char* inside : {"2,4", "4,4", "6,4"})
        EXPECT_NE(std::find(f.begin(), f.end(), inside), f.end()) << inside;
    EXPECT_EQ(std::find(f.begin(), f.end(), std::string("4,8")), f.end());
    // Outside the grid nothing.
    GridCellAddressList away;
    g()->rasterizeTriangle(Vec4(50, 0, 50, 1), Vec4(50, 0, 60, 1), Vec4(60, 0, 50, 1), away);
    EXPECT_TRUE(away.empty());
}

// The runs of a rasterisation are its cell list cut at gaps: the same cells
// in the same order, overlapping triangles under one ticket included.
TEST_F(PartitioningGridTest, RunsListTheCellsOfTheCellListInItsOrder) {
    sized(20, 20);
    // Moving the centre to the origin puts the grid's edges at ±10, so the random points in ±14
    // reach past it.
    g()->setPosition(Vec4(0, 0, 0, 0));
    seedRand15(77);
    auto point = [] { return Vec4(randomFloat(-14, 14), 0, randomFloat(-14, 14), 1); };
    for (int i = 0; i < 200; ++i) {
        // Several triangles of one query, each of either winding.
        std::vector<Vec4> points;
        for (int k = 0; k < 3 * (1 + i % 3); ++k)
            points.push_back(point());
        for (const RequestHandle ticket : {getNextRequestHandle(), RequestHandle(0)}) {
            GridCellAddressList listed;
            for (size_t k = 0; k < points.size(); k += 3)
                g()->rasterizeTriangle(points[k], points[k + 1], points[k + 2], listed, ticket);
            // The list pass has already stamped its cells with its ticket, so the run pass needs a
            // fresh ticket; with the same one it would skip them all.
            const RequestHandle runTicket = ticket ? getNextRequestHandle() : 0;
            GridCellRunList runs;
            for (size_t k = 0; k < points.size(); k += 3)
                g()->rasterizeTriangleRuns(points[k], points[k + 1], points[k + 2], runs, runTicket);
            std::vector<std::pair<int, int>> fromList, fromRuns;
            for (const Vec4& c : listed)
                fromList.push_back({int(c.x), int(c.z)});
            for (const GridCellRun& r : runs) {
                ASSERT_LE(r.x0, r.x1);
                for (int x = r.x0; x <= r.x1; ++x) {
                    fromRuns.push_back({x, r.z});
                    // Each cell in a run must carry the stamp of the run pass's ticket.
                    EXPECT_EQ(g()->getCellLastRequest(x, r.z), runTicket);
                }
            }
            ASSERT_EQ(fromRuns, fromList) << "query " << i << " ticket " << ticket;
        }
    }
    // getGridRow(z) points at the list of cell (0, z). Row 20 is one past the last row, so it
    // gives nullptr.
    EXPECT_EQ(g()->getGridRow(19), &g()->getGridCellList(0, 19));
    EXPECT_EQ(g()->getGridRow(20), nullptr);
}

TEST_F(PartitioningGridTest, FootprintsOfAnySizeAreClippedToTheGrid) {
    sized(20, 20);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    // Each volume registered, moved and withdrawn; the entries it leaves in
    // each step. Huge extents cover the grid and no more; an extent or a
    // position that is not a number lies nowhere.
    struct Case {
        // The hit box is a half-extent: Vec4(1, 1, 1) at 10.5 covers 9.5 to 11.5, that is cells 9
        // to 11 on each axis, or 9 entries.
        Vec4 hitBox, from, to;
        size_t entries, entriesMoved;
    } cases[] = {
        {Vec4(1, 1, 1e30f, 0), Vec4(10.5f, 0, 10.5f), Vec4(3.5f, 0, 3.5f), 3 * 20, 3 * 20},
        {Vec4(1e30f, 1, 1e30f, 0), Vec4(10.5f, 0, 10.5f), Vec4(3.5f, 0, 3.5f), 20 * 20, 20 * 20},
        {Vec4(inf, 1, 1, 0), Vec4(10.5f, 0, 10.5f), Vec4(3.5f, 0, 0.5f), 20 * 3, 20 * 2},
        {Vec4(nan, 1, 1, 0), Vec4(10.5f, 0, 10.5f), Vec4(3.5f, 0, 3.5f), 0, 0},
        {Vec4(1, 1, 1, 0), Vec4(nan, 0, 10.5f), Vec4(3.5f, 0, 3.5f), 0, 9},
        {Vec4(1, 1, 1, 0), Vec4(10.5f, 0, 10.5f), Vec4(3.5f, 0, nan), 9, 0},
        {Vec4(1, 1, 1, 0), Vec4(-1e30f, 0, 10.5f), Vec4(1e30f, 0, 1e30f), 0, 0},
    };
    // Take the inf row. At z 10.5 it spans rows 9 to 11, 3 rows by 20 columns. Moved to z 0.5 it
    // spans -0.5 to 1.5, which truncates to rows 0 and 1, so 40 entries.
    for (const Case& c : cases) {
        Thing a = thing<void>("A", c.from, BV_BOX, c.hitBox);
        g()->addVolume(a.volume);
        EXPECT_EQ(g()->countEntries(), c.entries) << c.hitBox << " at " << c.from;
        a.t()->setPosition(c.to);
        // The old position comes from c.from with an identity orientation; the new one is read
        // from the transform that was just set.
        g()->moveVolume(a.volume, c.from, Quaternion(), false);
        EXPECT_EQ(g()->countEntries(), c.entriesMoved) << c.hitBox << " to " << c.to;
        // The volume's previous bounds must undo whatever was registered, even in the NaN cases,
        // leaving the grid empty.
        g()->removeVolume(a.v()->getPreviousMin(), a.v()->getPreviousMax(), a.volume, false);
        EXPECT_EQ(g()->countEntries(), 0u) << c.hitBox;
        get(a.entity)->murder();
        cremateDeadObjects();
    }
}

// The box at (12.5, 10.5) with half-extent 1 spans x 11.5 to 13.5 and z 9.5 to 11.5, in row 10.
TEST_F(PartitioningGridTest, SegmentsOfAnyLengthWalkOnlyTheGrid) {
    sized(20, 20);
    Thing box = thing<void>("Box", Vec4(12.5f, 0, 10.5f), BV_BOX, Vec4(1, 1, 1, 0));
    g()->addVolume(box.volume);
    const float nan = std::nanf("");
    struct Case {
        Vec4 begin, dir;
        bool hits;
    } cases[] = {
        {Vec4(0.5f, 0, 10.5f, 1), Vec4(1e30f, 0, 0, 0), true},
        {Vec4(-1e6f, 0, 10.5f, 1), Vec4(2e6f, 0, 0, 0), true},
        {Vec4(-3e9f, 0, 10.5f, 1), Vec4(6e9f, 0, 0, 0), true},  // cell indices beyond int
        {Vec4(0.5f, 0, 10.5f, 1), Vec4(1e30f, 0, 1e29f, 0), false},
        {Vec4(0.5f, 0, 10.5f, 1), Vec4(nan, 0, 0, 0), false},
        {Vec4(nan, 0, 10.5f, 1), Vec4(30, 0, 0, 0), false},
        {Vec4(1e30f, 0, 1e30f, 1), Vec4(1, 0, 1, 0), false},
    };
    for (const Case& c : cases) {
        // Take the case with dir (1e30, 0, 1e29). It climbs 0.1 in z per unit of x, so at x 12.5
        // it is at z 11.7, past the box's top at 11.5, and misses.
        const SegmentHit hit = g()->checkSegment(c.begin, c.dir);
        EXPECT_EQ(hit.first.collided, c.hits) << c.begin << " + " << c.dir;
        EXPECT_EQ(hit.second, c.hits ? box.volume : Handle<BoundingVolume>()) << c.begin << " + " << c.dir;
    }
}

namespace {
// Whether the closed triangle (x, z) meets the closed square of the cell
// (cx, cz): no separating axis among x, z and the edges' normals.
bool triangleMeetsCell(const double (&x)[3], const double (&z)[3], double x0, double z0, double x1, double z1) {
    auto separated = [&](double ax, double az) {
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (int i = 0; i < 3; ++i) {
            lo = std::min(lo, ax * x[i] + az * z[i]);
            hi = std::max(hi, ax * x[i] + az * z[i]);
        }
        double clo = std::numeric_limits<double>::infinity(), chi = -clo;
        for (double cx : {x0, x1})
            for (double cz : {z0, z1}) {
                clo = std::min(clo, ax * cx + az * cz);
                chi = std::max(chi, ax * cx + az * cz);
            }
        // Strict comparisons make both shapes closed, so a shared edge or corner counts as
        // meeting.
        return hi < clo || chi < lo;
    };
    if (separated(1, 0) || separated(0, 1))
        return false;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        // (dz, -dx) is perpendicular to the edge direction (dx, dz) from corner i to corner j.
        if (separated(z[j] - z[i], x[i] - x[j]))
            return false;
    }
    return true;
}
}  // namespace

TEST_F(PartitioningGridTest, TheTriangleCoverHoldsEveryCellTheTriangleMeets) {
    // 20 x 20 cells of 1 centred on the origin: cell coordinates are world
    // coordinates plus 10.
    sized(20, 20);
    g()->setPosition(Vec4(0, 0, 0, 0));
    struct Triangle {
        Vec4 a, b, c;
    };
    // First the long, shallow triangle whose own corner (3.5, 10.5) lies in
    // cell (3, 10); then random ones (fixed seed), a third of them long and
    // shallow, some reaching past the grid's edges.
    std::vector<Triangle> triangles = {{Vec4(-6.5f, 0, 0.5f, 1), Vec4(-1.5f, 0, 0.7f, 1), Vec4(3.5f, 0, 0.6f, 1)}};
    seedRand15(2024);
    for (int i = 0; i < 1000; ++i) {
        auto point = [&](float spreadZ) { return Vec4(randomFloat(-12, 12), 0, randomFloat(-spreadZ, spreadZ), 1); };
        Triangle t;
        if (i % 3 == 0) {
            const float z = randomFloat(-10, 10);
            // One row in three is long and shallow: three points within ±1 in z of a shared random
            // offset.
            t = {point(1) + Vec4(0, 0, z, 0), point(1) + Vec4(0, 0, z, 0), point(1) + Vec4(0, 0, z, 0)};
        } else {
            t = {point(12), point(12), point(12)};
        }
        const Vec4 c1 = g()->getCellCoords(t.a), c2 = g()->getCellCoords(t.b), c3 = g()->getCellCoords(t.c);
        // The cross product is taken in cell coordinates. If it is negative, swapping b and c
        // fixes the winding, since the rasteriser lists nothing for the other order.
        if ((c2.z - c1.z) * (c3.x - c1.x) - (c3.z - c1.z) * (c2.x - c1.x) < 0.0f)
            std::swap(t.b, t.c);
        triangles.push_back(t);
    }
    int missing = 0, extra = 0;
    for (const Triangle& t : triangles) {
        GridCellAddressList listed;
        g()->rasterizeTriangle(t.a, t.b, t.c, listed);
        std::set<std::pair<int, int>> cells;
        for (const Vec4& c : listed)
            cells.insert({int(c.x), int(c.z)});
        const Vec4 c[3] = {g()->getCellCoords(t.a), g()->getCellCoords(t.b), g()->getCellCoords(t.c)};
        // The checks use cell coordinates in doubles, so each cell (x, z) is the unit square from
        // (x, z) to (x + 1, z + 1).
        const double xs[3] = {c[0].x, c[1].x, c[2].x}, zs[3] = {c[0].z, c[1].z, c[2].z};
        for (int z = 0; z < 20; ++z)
            for (int x = 0; x < 20; ++x) {
                const bool listedHere = cells.count({x, z}) > 0;
                // Every miss is counted, but only the first one is reported.
                if (triangleMeetsCell(xs, zs, x, z, x + 1, z + 1) && !listedHere && missing++ == 0)
                    ADD_FAILURE() << "cell " << x << "," << z << " of " << t.a << t.b << t.c << " is not listed";
                // Never more than the cells a hair's breadth away (cells 0
                // take in what truncates into them, from -1).
                const double grow = 0.01;
                // The extra check grows each cell by 0.01 and stretches cells 0 down to -1,
                // because coordinates from -1 to 0 truncate into cell 0.
                if (listedHere &&
                    !triangleMeetsCell(xs, zs, (x == 0 ? -1 : x) - grow, (z == 0 ? -1 : z) - grow, x + 1 + grow,
                                       z + 1 + grow) &&
                    extra++ == 0)
                    ADD_FAILURE() << "cell " << x << "," << z << " of " << t.a << t.b << t.c << " is listed";
            }
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(extra, 0);
}

}  // namespace
