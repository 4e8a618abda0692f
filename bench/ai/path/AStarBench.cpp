// A* on 8-connected grids, side by side with Boost.Graph's astar_search on
// the same cells with the same costs (a step costs 1, straight or diagonal;
// the estimate is the Manhattan distance in cells, which is not admissible
// with diagonal steps, so both searches may return paths longer than the
// shortest). Reported: time per search for both (thread CPU time), the
// ratio, the expansions of each and the ratio of the path costs found.

#include "ai/path/PathComponent.h"
#include "ai/path/PathManager.h"
#include "ai/path/SquareGrid.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/MapRootEntity.h"
#include "core/level/TransformComponent.h"
#include "core/object/Object.h"
#include "core/system/SystemSystem.h"
#include "reflection/database/AutoReflector.h"

#include "support/InterleavedPair.h"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

// The cells of a test grid: true where blocked.
struct Layout {
    // Grid size in cells; blocked holds cols*rows flags in row-major order, so cell (x, z) is at
    // z*cols + x.
    int cols, rows;
    std::vector<bool> blocked;
    // Start cell (sx, sz) and goal cell (gx, gz), in the same column and row coordinates that at()
    // takes.
    int sx, sz, gx, gz;
    // No bounds check here: x must be in [0, cols) and z in [0, rows). buildGraph tests both
    // before each neighbour lookup.
    bool at(int x, int z) const { return blocked[static_cast<size_t>(z) * cols + x]; }
};

// Nothing is blocked, the start is at (0, 0) and the goal is at the far corner. For n = 64 that is
// 4096 cells and a goal at (63, 63), 63 diagonal steps away.
Layout openGrid(int n) {
    return Layout{n, n, std::vector<bool>(static_cast<size_t>(n) * n, false), 0, 0, n - 1, n - 1};
}

// Vertical walls every fourth column with the gap alternating between the
// bottom and the top row: a serpentine.
Layout maze(int n) {
    Layout l = openGrid(n);
    // Walls stand at x = 2, 6, 10, ... below n - 1. When x / 4 is even the gap is at z = n - 1,
    // and when it is odd the gap is at z = 0. For n = 64 that gives 16 walls: x = 2 has its gap at
    // z = 63, x = 6 at z = 0, and x = 62 at z = 0, so the goal column 63 stays open.
    for (int x = 2; x < n - 1; x += 4)
        for (int z = 0; z < n; ++z)
            if (z != ((x / 4) % 2 == 0 ? n - 1 : 0))
                l.blocked[static_cast<size_t>(z) * n + x] = true;
    return l;
}

// A full wall down column n / 2 (32 for n = 64) splits start from goal. A diagonal step still
// moves one column at a time, so no path can cross the wall and neither search reaches the goal.
Layout unreachable(int n) {
    Layout l = openGrid(n);
    for (int z = 0; z < n; ++z)
        l.blocked[static_cast<size_t>(z) * n + n / 2] = true;
    return l;
}

// ---- Boost.Graph --------------------------------------------------------------------------------

typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                              boost::property<boost::edge_weight_t, float>>
    Graph;
typedef boost::graph_traits<Graph>::vertex_descriptor Vertex;

// The visitor throws this when the goal is taken off the open set. It is the only way this code
// stops astar_search early, and boostSearch catches it.
struct FoundGoal {};

// Counts expansions, since examine_vertex runs once per vertex popped. Boost passes the visitor by
// value, so the counter is held through a pointer. It is added to and never reset, so totals run
// across searches.
struct CountingVisitor : boost::default_astar_visitor {
    CountingVisitor(Vertex g, int64_t* n) : goal(g), count(n) {}
    void examine_vertex(Vertex u, const Graph&) {
        ++*count;
        if (u == goal)
            throw FoundGoal();
    }
    Vertex goal;
    int64_t* count;
};

// The estimate is |dx| + |dz| in cells. With unit-cost diagonal steps it can overestimate: from
// (0, 0) to (3, 3) it gives 6, where 3 steps suffice.
struct Manhattan : boost::astar_heuristic<Graph, float> {
    Manhattan(int c, int gx_, int gz_) : cols(c), gx(gx_), gz(gz_) {}
    float operator()(Vertex v) const {
        // Vertex numbers are z*cols + x, so with cols = 64, vertex 130 is x = 2, z = 2.
        int x = static_cast<int>(v) % cols, z = static_cast<int>(v) / cols;
        return static_cast<float>(std::abs(x - gx) + std::abs(z - gz));
    }
    int cols, gx, gz;
};

// There is one vertex per cell, blocked cells included but left without edges. Each open cell gets
// a directed weight-1 edge to every open in-bounds neighbour, so each adjacent pair is joined in
// both directions.
Graph buildGraph(const Layout& l) {
    Graph g(static_cast<size_t>(l.cols) * l.rows);
    // The eight neighbour offsets as (dx, dz). Diagonal steps are allowed even when both cells
    // beside them are blocked.
    static const int d[8][2] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (int z = 0; z < l.rows; ++z)
        for (int x = 0; x < l.cols; ++x) {
            if (l.at(x, z))
                continue;
            for (const auto& o : d) {
                int nx = x + o[0], nz = z + o[1];
                if (nx < 0 || nz < 0 || nx >= l.cols || nz >= l.rows || l.at(nx, nz))
                    continue;
                boost::add_edge(static_cast<Vertex>(z * l.cols + x), static_cast<Vertex>(nz * l.cols + nx), 1.0f, g);
            }
        }
    return g;
}

// One search; the path cost (steps), or -1 when the goal is unreachable.
float boostSearch(const Graph& g, const Layout& l, int64_t& expanded) {
    // pred and dist are indexed through vertex_index, which for a vecS vertex list is the vertex
    // number itself.
    const size_t n = boost::num_vertices(g);
    std::vector<Vertex> pred(n);
    std::vector<float> dist(n);
    Vertex start = static_cast<Vertex>(l.sz * l.cols + l.sx), goal = static_cast<Vertex>(l.gz * l.cols + l.gx);
    try {
        boost::astar_search(
            g, start, Manhattan(l.cols, l.gx, l.gz),
            boost::predecessor_map(boost::make_iterator_property_map(pred.begin(), boost::get(boost::vertex_index, g)))
                .distance_map(boost::make_iterator_property_map(dist.begin(), boost::get(boost::vertex_index, g)))
                .visitor(CountingVisitor(goal, &expanded)));
    } catch (const FoundGoal&) {
        // dist[goal] is the cost settled when the goal was popped, which is the step count of the
        // path found.
        return dist[goal];
    }
    // astar_search returned without ever examining the goal, so no path exists.
    return -1.0f;
}

// ---- ours ---------------------------------------------------------------------------------------------

struct World {
    // Reflection and systems are started before any construct call. The map hangs under the level,
    // and the walker hangs under the map.
    explicit World(const Layout& l) {
        AutoReflector::initAutoReflector();
        SystemSystem::bootstrap();
        level = construct<Coordinator>(defaultAllocationCategory);
        Handle<MapRootEntity> map = construct<MapRootEntity>(defaultAllocationCategory);
        map.lookup()->setParent(unchecked_handle_cast<Object>(level));
        map.lookup()->addComponent<TransformComponent>("transform"_s);
        // Two grid holders, named as they stand, are made with the layout's size. Only the first
        // is filled with obstacles; the saturation grid is left as built.
        grid = makeGrid(map, ".MapData_mainPathGrid", l);
        makeGrid(map, ".MapData_pathSaturationGrid", l);
        SquareGrid* g = grid.lookup().get();
        for (int z = 0; z < l.rows; ++z)
            for (int x = 0; x < l.cols; ++x)
                g->setCellFloatValue(x, z, l.at(x, z) ? 1.0f : 0.0f);
        walker = construct<Entity>(defaultAllocationCategory);
        walker.lookup()->setParent(unchecked_handle_cast<Object>(map));
        walker.lookup()
            ->addComponent<TransformComponent>("transform"_s)
            .lookup()
            ->setPosition(g->getCellWorldCoords(l.sx, l.sz));
        path = walker.lookup()->addComponent<PathComponent>("path"_s);
        // A raw pointer looked up once; it is used for as long as the level it came from exists.
        manager = checked_handle_cast<PathManager>(level.lookup()->getManager("path"_s)).lookup().get();
        goal = g->getCell(l.gx, l.gz);
    }
    ~World() {
        // Objects are murdered and cremated before the systems shut down.
        level.lookup()->murder();
        cremateDeadObjects();
        SystemSystem::shutdown();
    }
    // The holder's scale carries the layout's size, x as cols and z as rows. It is set before
    // updateSize is called on the new grid.
    static Handle<SquareGrid> makeGrid(Handle<MapRootEntity> map, const char* name, const Layout& l) {
        Handle<Entity> holder = construct<Entity>(defaultAllocationCategory);
        holder.lookup()->setName(String::fromStaticCString(name));
        holder.lookup()->setParent(unchecked_handle_cast<Object>(map));
        holder.lookup()
            ->addComponent<TransformComponent>("transform"_s)
            .lookup()
            ->setScale(Vec4(static_cast<float>(l.cols), 1.0f, static_cast<float>(l.rows), 1.0f));
        Handle<SquareGrid> g = holder.lookup()->addComponent<SquareGrid>("grid"_s);
        g.lookup()->updateSize();
        return g;
    }
    // One whole search through the manager's frames, delivery included;
    // the path cost in steps (-1 when it failed).
    float search(int64_t& expanded) {
        PathComponent* p = path.lookup().get();
        // Submits one request from the walker to the goal cell. The manager's frames then run
        // until the component no longer reports the request pending, so the time covers every
        // frame the search takes, delivery included.
        p->submitPathRequest(PathRequest(walker, goal, RP_Normal, false, false));
        while (p->isRequestPending())
            manager->doFrame();
        // getExpansions is read after the last frame and added into the caller's total.
        expanded += manager->getExpansions();
        if (p->requestStatus() != PS_Succeeded)
            return -1.0f;
        const HexCont& cells = p->getCurrentPath();
        // The path lists its cells with the start included, so steps are cells minus one: 64 cells
        // give 63 steps.
        return static_cast<float>(cells.size() - 1);
    }
    Handle<Coordinator> level;
    Handle<SquareGrid> grid;
    Handle<Entity> walker;
    Handle<PathComponent> path;
    PathManager* manager = nullptr;
    GridCell goal;
};

// Both searches get the same layout. Each closure runs n searches and counts them, and only the
// last search's cost is kept for cost_ratio.
void runPair(benchmark::State& state, const Layout& l) {
    World world(l);
    Graph g = buildGraph(l);
    int64_t oursExp = 0, boostExp = 0, oursSearches = 0, boostSearches = 0;
    float oursCost = 0.0f, boostCost = 0.0f;
    bench_pair::runInterleaved(
        state,
        [&](int64_t n) {
            for (int64_t i = 0; i < n; ++i)
                oursCost = world.search(oursExp);
            oursSearches += n;
        },
        [&](int64_t n) {
            for (int64_t i = 0; i < n; ++i)
                boostCost = boostSearch(g, l, boostExp);
            boostSearches += n;
        },
        1, 1.0);
    state.counters["ours_expanded"] = static_cast<double>(oursExp) / static_cast<double>(oursSearches);
    state.counters["boost_expanded"] = static_cast<double>(boostExp) / static_cast<double>(boostSearches);
    // This is ours over Boost's cost. When Boost's cost is 0 or -1, the ratio is 1.0 if ours
    // matches (both unreachable, or start at goal) and 0.0 otherwise. Costs of 70 against 63 give
    // about 1.11.
    state.counters["cost_ratio"] = boostCost > 0.0f ? oursCost / boostCost : (oursCost == boostCost ? 1.0 : 0.0);
}

void BM_AStarOpen64(benchmark::State& state) {
    runPair(state, openGrid(64));
}
void BM_AStarOpen256(benchmark::State& state) {
    runPair(state, openGrid(256));
}
void BM_AStarMaze64(benchmark::State& state) {
    runPair(state, maze(64));
}
void BM_AStarUnreachable64(benchmark::State& state) {
    runPair(state, unreachable(64));
}

// The reset after a delivery: a search that ends at once (start equals goal)
// costs the nodes it used, not the pool. The anchor zero-fills the whole
// pool, the reset that would grow with the pool's size.
void BM_DeliveryResetAgainstWholePool(benchmark::State& state) {
    Layout l = openGrid(64);
    // The goal is set to the start, so each search finishes at once and exercises only delivery
    // and reset.
    l.gx = l.sx;
    l.gz = l.sz;
    World world(l);
    // The anchor's pool holds PAGE_SIZE default nodes, so its cost grows with PAGE_SIZE.
    std::vector<PathNode> pool(PathManager::PAGE_SIZE);
    int64_t expanded = 0;
    bench_pair::runInterleaved(
        state,
        [&](int64_t n) {
            for (int64_t i = 0; i < n; ++i)
                world.search(expanded);
        },
        [&](int64_t n) {
            for (int64_t i = 0; i < n; ++i) {
                // Each pass rewrites the whole pool. DoNotOptimize and ClobberMemory keep the
                // stores from being dropped.
                std::fill(pool.begin(), pool.end(), PathNode());
                benchmark::DoNotOptimize(pool.data());
                benchmark::ClobberMemory();
            }
        },
        16, 1.0);
}

BENCHMARK(BM_AStarOpen64);
BENCHMARK(BM_AStarOpen256);
BENCHMARK(BM_AStarMaze64);
BENCHMARK(BM_AStarUnreachable64);
BENCHMARK(BM_DeliveryResetAgainstWholePool);

}  // namespace
