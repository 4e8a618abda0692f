#include "support/PhysicsTestSupport.h"

#include "core/level/MapRootEntity.h"
#include "physics/broadphase/PartitioningGrid.h"

using namespace physicstest;

namespace {

class PartitioningGridTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Handle<Entity> holder = newEntity(up(level), ".MapData_partitioningGrid");
        gridHandle = get(holder)->addComponent<PartitioningGrid>(str("partitioning"));
        ASSERT_NE(g(), nullptr);
    }
    PartitioningGrid* g() { return get(gridHandle); }
    // A grid of columns x rows cells of size 1 with its lower corner at the
    // origin.
    void sized(int columns, int rows) {
        g()->setCellSize(1.0f);
        g()->setSize(Vec4(float(columns), 0, float(rows), 0));
        g()->setPosition(Vec4(columns * 0.5f, 0, rows * 0.5f, 0));
        g()->updateSize();
    }
    // The cells listing h, as "x,z" texts in cell order.
    std::vector<std::string> cellsOf(Handle<BoundingVolume> h, bool statics = false) {
        std::vector<std::string> out;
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

TEST_F(PartitioningGridTest, SizingKeepsTheCommonCellsAndRefusesAbsurdSizes) {
    EXPECT_EQ(g()->getRows(), 0u);
    EXPECT_EQ(g()->getColumns(), 0u);
    EXPECT_EQ(g()->getCellSize(), 1.0f);
    Thing a = thing<void>("A", Vec4(0, 0, 0), BV_BOX);
    g()->fillRectangle(Vec4(-5, 0, -5, 1), Vec4(5, 0, 5, 1), a.volume, false);  // no cells yet
    sized(4, 4);
    EXPECT_EQ(g()->countEntries(), 0u);
    g()->fillRectangle(Vec4(0.5f, 0, 0.5f, 1), Vec4(3.5f, 0, 3.5f, 1), a.volume, false);
    g()->setCellLastRequest(3, 1, 9);
    g()->setSize(Vec4(6, 0, 2, 0));
    EXPECT_EQ(g()->getRows(), 4u);  // nothing until updateSize
    g()->updateSize();
    EXPECT_EQ(g()->getColumns(), 6u);
    EXPECT_EQ(g()->getRows(), 2u);
    EXPECT_EQ(cellsOf(a.volume), (Cells{"0,0", "1,0", "2,0", "3,0", "0,1", "1,1", "2,1", "3,1"}));
    EXPECT_EQ(g()->getCellLastRequest(3, 1), 9u);

    frametest::LogLines log;
    struct Bad {
        float cellSize;
        Vec4 size;
    } bad[] = {{0.0f, Vec4(10, 0, 10, 0)},
               {-1.0f, Vec4(10, 0, 10, 0)},
               {1.0f, Vec4(-10, 0, 10, 0)},
               {1e-6f, Vec4(100, 0, 100, 0)},
               {1.0f, Vec4(1e30f, 0, 1e30f, 0)}};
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
    EXPECT_EQ(g()->getCellLastRequest(-1, 0), 0u);
}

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
        g()->removeVolume(Vec4(-10, 0, -10, 1), Vec4(10, 0, 10, 1), a.volume, false);
        EXPECT_TRUE(cellsOf(a.volume).empty());
    }
    // Twice filled, once removed; static lists apart.
    g()->fillRectangle(Vec4(0, 0, 0, 1), Vec4(1.5f, 0, 0.5f, 1), a.volume, false);
    g()->fillRectangle(Vec4(0, 0, 0, 1), Vec4(1.5f, 0, 0.5f, 1), a.volume, false);
    g()->fillRectangle(Vec4(0, 0, 0, 1), Vec4(0.5f, 0, 0.5f, 1), a.volume, true);
    EXPECT_EQ(cellsOf(a.volume), (Cells{"0,0", "0,0", "1,0", "1,0"}));
    g()->removeVolume(Vec4(0, 0, 0, 1), Vec4(1, 0, 0, 1), a.volume, false);
    EXPECT_TRUE(cellsOf(a.volume).empty());
    EXPECT_EQ(cellsOf(a.volume, true), (Cells{"0,0"}));

    // moveRectangle touches only the cells that differ.
    g()->fillRectangle(Vec4(0, 0, 0, 1), Vec4(1.5f, 0, 0.5f, 1), a.volume, false);
    g()->moveRectangle(Vec4(0.1f, 0, 0.1f, 1), Vec4(1.2f, 0, 0.3f, 1), Vec4(0.4f, 0, 0.4f, 1), Vec4(1.9f, 0, 0.9f, 1),
                       a.volume, false);
    EXPECT_EQ(cellsOf(a.volume), (Cells{"0,0", "1,0"}));
    g()->moveRectangle(Vec4(0, 0, 0, 1), Vec4(1.5f, 0, 0.5f, 1), Vec4(1.5f, 0, 0.5f, 1), Vec4(2.5f, 0, 1.5f, 1),
                       a.volume, false);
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

}  // namespace
