#include "support/BTTestSupport.h"

#include "ai/path/PathComponent.h"
#include "ai/path/PathManager.h"
#include "ai/path/SquareGrid.h"
#include "core/level/MapRootEntity.h"
#include "core/level/TransformComponent.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace bttest {
namespace {

class PathTest : public BTTest {
protected:
    void SetUp() override {
        BTTest::SetUp();
        map = newEntity<MapRootEntity>(up(level), "Map");
        get(map)->addComponent<TransformComponent>(str("transform"));
        mainGrid = makeGrid(".MapData_mainPathGrid", 8, 6);
        satGrid = makeGrid(".MapData_pathSaturationGrid", 8, 6);
        manager = checked_handle_cast<PathManager>(get(level)->getManager(str("path"))).lookup().get();
        ASSERT_NE(manager, nullptr);
    }
    Handle<SquareGrid> makeGrid(const char* name, float w, float h, float cell = 1.0f) {
        Handle<Entity> holder = newEntity(up(map), name);
        get(holder)->addComponent<TransformComponent>(str("transform")).lookup()->setScale(Vec4(w, 1, h, 1));
        Handle<SquareGrid> g = get(holder)->addComponent<SquareGrid>(str("grid"));
        get(g)->setCellSize(cell);
        get(g)->updateSize();
        return g;
    }
    // A creature of the map standing on cell (x, z), with a path component.
    Handle<Entity> creature(const char* name, int x, int z) {
        Handle<Entity> e = newEntity(up(map), name);
        get(e)
            ->addComponent<TransformComponent>(str("transform"))
            .lookup()
            ->setPosition(get(mainGrid)->getCellWorldCoords(x, z));
        get(e)->addComponent<PathComponent>(str("path"));
        return e;
    }
    PathComponent* pathOf(Handle<Entity> e) {
        return get(e)->getComponentAs<PathComponent>(str("path")).lookup().get();
    }
    void block(int x, int z) { get(mainGrid)->setCellFloatValue(x, z, 1.0f); }
    void frame(double seconds = 1.0 / 60) {
        masterFrame(seconds);
        manager->doFrame();
    }
    std::string cells(const HexCont& path) {
        std::string out;
        for (const GridCell& c : path)
            out.append("(").append(std::to_string(c.getX())).append(",").append(std::to_string(c.getZ())).append(")");
        return out;
    }
    // Frames until the component's request is answered (at most `limit`).
    int runUntilAnswered(PathComponent* p, int limit = 100) {
        for (int i = 1; i <= limit; ++i) {
            frame();
            if (!p->isRequestPending())
                return i;
        }
        return -1;
    }

    Handle<MapRootEntity> map;
    Handle<SquareGrid> mainGrid, satGrid;
    PathManager* manager = nullptr;
};

TEST_F(PathTest, GridGeometryTable) {
    struct Row {
        float sx, sz, cell;
        int cols, rows;
    };
    for (Row r : {Row{10, 6, 1, 10, 6}, Row{10.9f, 6.99f, 1, 10, 6}, Row{0.5f, 0.5f, 1, 0, 0}, Row{8, 4, 2, 4, 2}}) {
        Handle<SquareGrid> g = makeGrid("g", r.sx, r.sz, r.cell);
        EXPECT_EQ(get(g)->getGridCols(), r.cols);
        EXPECT_EQ(get(g)->getGridRows(), r.rows);
    }
    SquareGrid* g = get(mainGrid);  // 8 x 6
    EXPECT_FLOAT_EQ(g->getCellModelCoords(0, 0).x, -4.0f);
    EXPECT_FLOAT_EQ(g->getCellModelCoords(7, 0).x, 3.0f);
    // Halfway between two centres maps to the higher cell.
    EXPECT_EQ(g->getCellFromPoint(Vec4(-3.5f, 0, 0, 1)).getX(), 1);
    EXPECT_EQ(g->getCellFromPoint(g->getCellWorldCoords(5, 2)), g->getCell(5, 2));
    // Neighbours in order, inside the grid only.
    EXPECT_EQ(cells(g->getCellValidNeighbors(0, 0)), "(1,0)(0,1)(1,1)");
    EXPECT_EQ(g->getCellNeighbor(0, 0, SquareGrid::UP_LEFT), g->getCell(-1, -1));
    // Out of bounds: reads NaN, writes refused, scripts' reference checked.
    EXPECT_EQ(g->setCellFloatValue(8, 0, 1.0f).getCode(), ErrorCode::OUT_OF_BOUNDS);
    EXPECT_EQ(g->setCellFloatValue(0, 0, 4, 1.0f).getCode(), ErrorCode::OUT_OF_BOUNDS);
    EXPECT_TRUE(std::isnan(g->getCellRef(-1, 3).x));
    EXPECT_TRUE(std::isnan(g->getCellFloatValue(0, 0, 9)));
    EXPECT_FALSE(GridCell().isValid());
    EXPECT_TRUE(std::isnan(GridCell().getWorldCoords().x));
    EXPECT_NE(get(mainGrid)->getCell(1, 1), get(satGrid)->getCell(1, 1));
    // Growing keeps the overlap.
    g->setCellValue(3, 3, Vec4(7, 0, 0, 0));
    get(g->getSiblingAs<TransformComponent>(str("transform")))->setScale(Vec4(10, 1, 7, 1));
    g->updateSize();
    EXPECT_FLOAT_EQ(g->getCellFloatValue(3, 3), 7.0f);
    EXPECT_FLOAT_EQ(g->getCellFloatValue(9, 6), 0.0f);
    g->setCellSize(0.0f);  // refused
    EXPECT_FLOAT_EQ(g->getCellSize(), 1.0f);
}

TEST_F(PathTest, CorridorIsRubberBandedAndStartEqualsGoal) {
    for (int x = 0; x < 8; ++x)
        for (int z = 0; z < 6; ++z)
            if (z != 0)
                block(x, z);
    Handle<Entity> c = creature("Walker", 0, 0);
    PathComponent* p = pathOf(c);
    p->submitPathRequest(PathRequest(c, get(mainGrid)->getCell(5, 0), RP_Normal, true, false));
    ASSERT_TRUE(p->isRequestPending());
    EXPECT_GT(runUntilAnswered(p), 0);
    EXPECT_EQ(p->requestStatus(), PS_Succeeded);
    EXPECT_EQ(p->requestStatus(), PS_Unknown);
    EXPECT_EQ(cells(p->getCurrentPath()), "(5,0)(0,0)");
    // Steps from the entity's own cell to the destination.
    EXPECT_EQ(p->getNextPathStep(), get(mainGrid)->getCell(0, 0));
    EXPECT_TRUE(p->pathRemaining());
    EXPECT_EQ(p->getNextPathStep(), get(mainGrid)->getCell(5, 0));
    EXPECT_FALSE(p->pathRemaining());
    EXPECT_FALSE(p->getNextPathStep().isValid());

    p->submitPathRequest(PathRequest(c, get(mainGrid)->getCell(0, 0), RP_Normal, true, true));
    EXPECT_GT(runUntilAnswered(p), 0);
    EXPECT_EQ(p->requestStatus(), PS_Succeeded);
    EXPECT_EQ(cells(p->getCurrentPath()), "(0,0)");
    // The one path cell was raised to the maximum and spread to (1, 0).
    EXPECT_FLOAT_EQ(get(satGrid)->getCellFloatValue(0, 0), 10.0f);
    EXPECT_NEAR(get(satGrid)->getCellFloatValue(1, 0), std::sqrt(10.0f), 1e-5);
}

TEST_F(PathTest, EveryStepIsAdjacentAndWalkable) {
    for (int z = 0; z < 5; ++z)
        block(3, z);  // a wall with a gap at the far row
    Handle<Entity> c = creature("Walker", 0, 0);
    PathComponent* p = pathOf(c);
    p->submitPathRequest(PathRequest(c, get(mainGrid)->getCell(7, 0), RP_Normal, false, false));
    EXPECT_GT(runUntilAnswered(p), 0);
    ASSERT_EQ(p->requestStatus(), PS_Succeeded);
    const HexCont& path = p->getCurrentPath();
    ASSERT_GE(path.size(), 2u);
    for (size_t i = 0; i < path.size(); ++i) {
        EXPECT_TRUE(isWalkable(path[i]));
        if (i > 0) {
            EXPECT_LE(std::abs(path[i].getX() - path[i - 1].getX()), 1);
            EXPECT_LE(std::abs(path[i].getZ() - path[i - 1].getZ()), 1);
        }
    }
}

TEST_F(PathTest, UnreachableFailsWithinItsFrameBudget) {
    for (int z = 0; z < 6; ++z)
        block(4, z);
    Handle<Entity> c = creature("Walker", 0, 0);
    PathComponent* p = pathOf(c);
    p->submitPathRequest(PathRequest(c, get(mainGrid)->getCell(6, 2)));
    // 24 reachable cells at 30 expansions a frame: the search ends in its
    // first frame and is delivered in the next.
    EXPECT_EQ(runUntilAnswered(p), 2);
    EXPECT_EQ(p->requestStatus(), PS_Failed);

    // A destination on another grid is never matched: every reachable cell
    // is closed, then the search fails.
    p->submitPathRequest(PathRequest(c, get(satGrid)->getCell(1, 1)));
    EXPECT_EQ(runUntilAnswered(p), 2);
    EXPECT_EQ(p->requestStatus(), PS_Failed);
}

TEST_F(PathTest, SaturationOfSearchedMapsRelaxesEveryHalfSecond) {
    Handle<Entity> c = creature("Walker", 2, 2);
    PathComponent* p = pathOf(c);
    p->submitPathRequest(PathRequest(c, get(mainGrid)->getCell(2, 2)));
    EXPECT_EQ(runUntilAnswered(p), 2);
    EXPECT_FLOAT_EQ(get(satGrid)->getCellFloatValue(2, 2), 10.0f);
    frame(0.4);  // 0.433 s so far: not yet
    EXPECT_FLOAT_EQ(get(satGrid)->getCellFloatValue(2, 2), 10.0f);
    frame(0.1);
    EXPECT_NEAR(get(satGrid)->getCellFloatValue(2, 2), 10.0f - 4.25f / 6.0f, 1e-5f);
}

TEST_F(PathTest, DeliveryFollowsTheSearchByOneFrameAndSingleStepWaits) {
    Handle<Entity> a = creature("A", 1, 1), b = creature("B", 2, 2);
    pathOf(a)->submitPathRequest(PathRequest(a, get(mainGrid)->getCell(1, 1)));
    pathOf(b)->submitPathRequest(PathRequest(b, get(mainGrid)->getCell(2, 2)));
    frame();  // A's search ends in its first call
    EXPECT_EQ(manager->getPrevStatus(), PS_Succeeded);
    EXPECT_TRUE(pathOf(a)->isRequestPending());
    frame();  // A delivered, B taken and ended in the same call
    EXPECT_FALSE(pathOf(a)->isRequestPending());
    EXPECT_TRUE(pathOf(b)->isRequestPending());
    EXPECT_EQ(manager->getPrevStatus(), PS_Succeeded);
    frame();
    EXPECT_FALSE(pathOf(b)->isRequestPending());

    // Single-step mode with two frames to wait: one expansion every third
    // frame.
    manager->setSingleStep(true);
    manager->setStepAmount(2);
    pathOf(a)->submitPathRequest(PathRequest(a, get(mainGrid)->getCell(7, 5), RP_Normal, false, false));
    std::string expanded;
    for (int i = 0; i < 9; ++i) {
        frame();
        expanded += std::to_string(manager->getExpansions());
    }
    EXPECT_EQ(expanded, "001112223");
}

TEST_F(PathTest, ASearchThatWouldExhaustTheNodePoolFails) {
    // 400 x 300 cells, more than the pool holds, and the goal walled off:
    // the search runs until the pool is spent and fails there.
    get(map)->getChild(str(".MapData_mainPathGrid")).lookup()->setName(str("oldMain"));
    get(map)->getChild(str(".MapData_pathSaturationGrid")).lookup()->setName(str("oldSat"));
    mainGrid = makeGrid(".MapData_mainPathGrid", 400, 300);
    satGrid = makeGrid(".MapData_pathSaturationGrid", 400, 300);
    for (int z = 0; z < 300; ++z)
        get(mainGrid)->setCellFloatValue(398, z, 1.0f);
    Handle<Entity> c = creature("Walker", 0, 0);
    PathComponent* p = pathOf(c);
    p->submitPathRequest(PathRequest(c, get(mainGrid)->getCell(399, 0), RP_Normal, false, false));
    ASSERT_TRUE(p->isRequestPending());
    const int frames = runUntilAnswered(p, 10000);
    EXPECT_GT(frames, 3000);
    EXPECT_LT(frames, 119400 / 30);  // it stopped before closing every reachable cell
    EXPECT_EQ(p->requestStatus(), PS_Failed);
}

TEST_F(PathTest, PrioritiesAndAgeing) {
    Handle<Entity> a = creature("A", 0, 0), b = creature("B", 1, 0), c = creature("C", 2, 0), h1 = creature("H1", 3, 0),
                   h2 = creature("H2", 4, 0);
    GridCell goal = get(mainGrid)->getCell(7, 5);
    manager->submitRequest(PathRequest(a, goal));
    manager->submitRequest(PathRequest(b, goal));
    manager->submitRequest(PathRequest(c, goal));
    manager->submitRequest(PathRequest(h1, goal, RP_High));
    manager->submitRequest(PathRequest(h2, goal, RP_High));
    std::string order;
    for (const PathRequest& r : manager->getQueue())
        order += std::string(get(r.hEntity)->getName().toCString()) + " ";
    EXPECT_EQ(order, "H1 H2 A B C ");
    // The first frame takes H1; the others wait 0.6 s and rise one level.
    frame(0.6);
    ASSERT_EQ(manager->getQueue().size(), 4u);
    EXPECT_EQ(manager->getQueue().front().priority, RP_Urgent);
    EXPECT_EQ(manager->getQueue().back().priority, RP_High);
    EXPECT_DOUBLE_EQ(manager->getQueue().back().timeInQueue, 0.0);
    frame(0.6);
    for (const PathRequest& r : manager->getQueue())
        EXPECT_EQ(r.priority, RP_Urgent);
}

TEST_F(PathTest, AStaleOutcomeIsNotTheAnswerToANewRequest) {
    Handle<Entity> c = creature("Walker", 0, 0);
    PathComponent* p = pathOf(c);
    p->submitPathRequest(PathRequest(c, get(mainGrid)->getCell(7, 5), RP_Normal, false, false));
    manager->setSingleStep(true);
    manager->setStepAmount(100);  // hold the search
    frame();
    EXPECT_EQ(manager->getPrevStatus(), PS_InProgress);
    p->cancelPathRequest();
    EXPECT_FALSE(p->isRequestPending());
    manager->setSingleStep(false);
    for (int i = 0; i < 5; ++i)
        frame();
    // The cancelled search ended and was dropped.
    EXPECT_EQ(p->requestStatus(), PS_Unknown);
    EXPECT_TRUE(p->getCurrentPath().empty());
}

TEST_F(PathTest, SaturationSpreadsEndsAndRelaxes) {
    SquareGrid* s = get(satGrid);
    // Every cell holds more than 2.25: a spread that went on from every
    // neighbour would never end. It goes on only from the cells it raised.
    for (int z = 0; z < 6; ++z)
        for (int x = 0; x < 8; ++x)
            s->setCellFloatValue(x, z, 3.0f);
    s->setCellFloatValue(3, 3, 100.0f);
    HexCont visited;
    manager->diffuseSaturation(s->getCell(3, 3), visited);
    // The ring around (3, 3) rises by 10, the next ring by sqrt(13); from
    // there sqrt(6.6) is below the neighbours' 3 and the spread ends.
    EXPECT_EQ(visited.size(), 24u);
    EXPECT_FLOAT_EQ(s->getCellFloatValue(4, 3), 13.0f);
    EXPECT_NEAR(s->getCellFloatValue(5, 3), 3.0f + std::sqrt(13.0f), 1e-5);
    EXPECT_FLOAT_EQ(s->getCellFloatValue(6, 3), 3.0f);
    float before = s->getCellFloatValue(3, 3);
    manager->updateSatMap(s);
    EXPECT_LT(s->getCellFloatValue(3, 3), before);
    s->setCellFloatValue(0, 0, 0.5f);
    manager->updateSatMap(s);
    EXPECT_FLOAT_EQ(s->getCellFloatValue(0, 0), 0.0f);
}

TEST_F(PathTest, PathComponentBookkeeping) {
    Handle<Entity> c = creature("Walker", 0, 0);
    PathComponent* p = pathOf(c);
    p->cancelCurrentPath();
    EXPECT_TRUE(p->wasPathCancelled());
    EXPECT_FALSE(p->wasPathCancelled());
    p->clearPath();
    EXPECT_FALSE(p->pathRemaining());
    // Invalid destination or priority: nothing queued.
    p->submitPathRequest(PathRequest(c, GridCell()));
    p->submitPathRequest(PathRequest(c, get(mainGrid)->getCell(1, 1), 3));
    EXPECT_FALSE(p->isRequestPending());
    EXPECT_TRUE(manager->getQueue().empty());
    // Submitting twice leaves one request of this entity.
    p->submitPathRequest(PathRequest(c, get(mainGrid)->getCell(1, 1)));
    p->submitPathRequest(PathRequest(c, get(mainGrid)->getCell(2, 1)));
    EXPECT_EQ(manager->getQueue().size(), 1u);
}

TEST_F(PathTest, ScriptsAimAndWalkAPathByWorldPositions) {
    // The map's extent holds the grid: x from -4 to 4, z from -3 to 3.
    get(map)->getComponentAs<TransformComponent>(str("transform")).lookup()->setScale(Vec4(8, 4, 6, 0));
    for (int x = 1; x < 8; ++x)
        block(x, 2);  // a wall across, open at x = 0
    Handle<Entity> c = creature("Walker", 4, 0);
    PathComponent* p = pathOf(c);
    // Any point of a cell aims at that cell; a point off the grid aims at
    // nothing and leaves the target as it was.
    EXPECT_TRUE(p->setPathTargetPosition(get(mainGrid)->getCellWorldCoords(4, 4) + Vec4(0.3f, 0, -0.2f, 0)));
    EXPECT_EQ(p->getPathTarget(), get(mainGrid)->getCell(4, 4));
    EXPECT_FALSE(p->setPathTargetPosition(Vec4(100, 0, 100, 1)));
    EXPECT_EQ(p->getPathTarget(), get(mainGrid)->getCell(4, 4));

    p->submitPathRequest(PathRequest(c, p->getPathTarget(), RP_Normal, true, false));
    ASSERT_GT(runUntilAnswered(p), 0);
    ASSERT_EQ(p->requestStatus(), PS_Succeeded);
    // The steps come back as cell centres with w = 1, from the walker's own
    // cell round the wall's open end to the target; then the zero vector.
    std::vector<Vec4> steps;
    for (Vec4 s = p->getNextPathStepPosition(); s.w == 1.0f; s = p->getNextPathStepPosition())
        steps.push_back(s);
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps.front(), get(mainGrid)->getCellWorldCoords(4, 0));
    EXPECT_EQ(steps.back(), get(mainGrid)->getCellWorldCoords(4, 4));
    const float openEnd = get(mainGrid)->getCellWorldCoords(0, 2).x;
    EXPECT_TRUE(std::any_of(steps.begin(), steps.end(), [&](const Vec4& s) { return s.x == openEnd; }));
    EXPECT_EQ(p->getNextPathStepPosition(), Vec4());
}

}  // namespace
}  // namespace bttest
