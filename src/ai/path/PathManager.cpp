/*
 * Runs queued path requests one at a time as an A* search sliced over frames. doFrame relaxes the
 * saturation grids on a timer. It then calls processRequest, which delivers a finished search to
 * the entity's "path" component, continues the running search, or starts the next queued request;
 * maintainQueue then ages the waiting requests. A search takes its nodes from a fixed pool of
 * PAGE_SIZE records and finds them per cell through stamped, row-major CellState records. It
 * orders open nodes by orderKey. A found path is listed destination first, may be shortened by
 * rubberbanding, and raises the saturation that later searches read.
 */
#include "ai/path/PathManager.h"

#include "ai/path/PathComponent.h"
#include "ai/path/SquareGrid.h"
#include "core/base/Hints.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/MapRootEntity.h"
#include "core/level/TransformComponent.h"
#include "core/time/TimeKeeper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_set>

namespace {

// Null when nothing lies at that path below the map, or when what lies there is not a SquareGrid.
SquareGrid* gridBelow(MapRootEntity& map, const char* path) {
    return checked_handle_cast<SquareGrid>(map.getDescendantByPath(String::fromStaticCString(path))).lookup().get();
}

// The total's bits turned into an unsigned number of the same order (-0 as
// +0), above the complement of the insertion number. Totals that are not a
// number come after every other, in the order they were inserted (each went
// to the end of the list).
uint64_t orderKey(float total, uint32_t seq) {
    // NaN gets the all-ones high word, which is above the key of +infinity, with its own sequence
    // number as the low word.
    if (std::isnan(total))
        return (uint64_t{0xFFFFFFFFu} << 32) | seq;
    // Adding +0 turns -0 into +0, so the two give the same key.
    const float t = total + 0.0f;
    uint32_t bits = 0;
    std::memcpy(&bits, &t, sizeof bits);
    // Negative floats have all their bits flipped and non-negative ones get only the sign bit set,
    // so unsigned order matches numeric order. 1.0f (bits 0x3F800000) becomes 0xBF800000, while
    // -1.0f (bits 0xBF800000) becomes 0x407FFFFF, which is lower.
    bits = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
    // Because the sequence number is complemented, a later insertion of the same total gets a
    // smaller key than an earlier one.
    return (static_cast<uint64_t>(bits) << 32) | (0xFFFFFFFFu - seq);
}

int64_t cellKey(int x, int z) {
    // x fills the high 32 bits and z the low 32 bits, so distinct cells give distinct keys,
    // negative ones included. For example, (2, 3) becomes 2 << 32 | 3.
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) ^ static_cast<uint32_t>(z));
}

}  // namespace

// The pool is allocated once as PAGE_SIZE value-initialised nodes, and a search that needs more
// nodes fails.
PathManager::PathManager()
    : openList(PAGE_SIZE),
      nodePool(new PathNode[PAGE_SIZE]()),
      poolIndex(0),
      prevStatus(PS_Unknown),
      singleStep(false),
      stepFrameCount(0),
      frameCount(0),
      frameTime(0.0),
      timeSinceSatUpdate(0.0),
      maxSatMapVal(10.0f),
      satRelaxTime(0.5),
      cellCols(0),
      searchStamp(0),
      openSeq(0),
      searchStarted(false),
      expansions(0) {}

PathManager::~PathManager() = default;

// ---- the frame and the queue ---------------------------------------------------------------------

void PathManager::doFrame() {
    Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    if (!level)
        return;
    TimeKeeper* master = level->getMasterTimer();
    frameTime = master ? master->getFrameTimeSeconds() : 0.0;
    // In single-step mode the relaxation timer is frozen on the frames spent waiting between
    // steps.
    if (!(singleStep && frameCount < stepFrameCount)) {
        timeSinceSatUpdate += frameTime;
        // With the default satRelaxTime of 0.5 s, each grid relaxes about twice a second. When the
        // timer fires, any time beyond the interval is dropped rather than carried over.
        if (timeSinceSatUpdate >= satRelaxTime) {
            timeSinceSatUpdate = 0.0;
            // Saturation relaxes, so routes recover over a long level.
            for (const Handle<SquareGrid>& h : saturationGrids)
                if (SquareGrid* g = h.lookup().get())
                    updateSatMap(g);
            // Grids that have died since a search registered them are pruned after the pass.
            saturationGrids.erase(std::remove_if(saturationGrids.begin(), saturationGrids.end(),
                                                 [](const Handle<SquareGrid>& h) { return !h.lookup(); }),
                                  saturationGrids.end());
        }
    }
    // At most one request is started or advanced per frame.
    processRequest();
    maintainQueue();
}

void PathManager::submitRequest(PathRequest request) {
    // RP_Normal goes to the back. Any other priority is inserted ahead of the first entry of lower
    // priority, behind all entries of equal or higher priority.
    if (request.priority == RP_Normal) {
        pathRequests.push_back(request);
        return;
    }
    auto it = std::find_if(pathRequests.begin(), pathRequests.end(),
                           [&](const PathRequest& r) { return r.priority < request.priority; });
    pathRequests.insert(it, request);
}

void PathManager::removeRequest(Handle<Entity> hEntity) {
    Entity* entity = hEntity.lookup().get();
    // Nothing is removed for an entity that is gone or dying, and only the entity's first queued
    // request is erased.
    if (!entity || entity->isDying())
        return;
    auto it = std::find_if(pathRequests.begin(), pathRequests.end(),
                           [&](const PathRequest& r) { return r.hEntity == hEntity; });
    if (it != pathRequests.end())
        pathRequests.erase(it);
}

void PathManager::maintainQueue() {
    bool raised = false;
    for (PathRequest& r : pathRequests) {
        // RP_Urgent requests no longer age. Every request below it climbs one priority step each
        // time it has waited more than MAX_REQUEST_WAIT_TIME, and its wait then restarts at 0.
        if (r.priority >= RP_Urgent)
            continue;
        r.timeInQueue += frameTime;
        if (r.timeInQueue > MAX_REQUEST_WAIT_TIME) {
            ++r.priority;
            r.timeInQueue = 0.0;
            raised = true;
        }
    }
    // The stable sort puts the highest priorities first while keeping the queue order among equal
    // priorities.
    if (raised)
        std::stable_sort(pathRequests.begin(), pathRequests.end(),
                         [](const PathRequest& a, const PathRequest& b) { return a.priority > b.priority; });
}

void PathManager::removeComponentFromManager(Handle<AbstractComponent> component, Handle<Entity> entity) {
    SimpleManager::removeComponentFromManager(component, entity);
    // A component that leaves the manager withdraws its queued request and voids its ticket, so a
    // running search for it is not delivered to it.
    if (PathComponent* path = checked_handle_cast<PathComponent>(component).lookup().get())
        path->cancelPathRequest();
}

// ---- driving the search ---------------------------------------------------------------------------

void PathManager::deliver() {
    Entity* entity = currRequest.hEntity.lookup().get();
    PathComponent* path = entity ? entity->getComponentAs<PathComponent>("path"_s).lookup().get() : nullptr;
    // Only the request the component is waiting for gets its answer: an
    // outcome of a request that was cancelled or replaced is dropped.
    if (path && path->getCurrentTicket() == currRequest.ticket) {
        path->acceptOutcome(prevStatus);
        // A failed search delivers only its status; the path is passed on success alone.
        if (prevStatus == PS_Succeeded)
            path->acceptPath(currentPath);
    }
    // The search is reset whether or not anyone took the answer. This leaves prevStatus at
    // PS_Unknown, so processRequest goes on to start the next request in the same call.
    resetSearch();
}

void PathManager::resetSearch() {
    currentPath.clear();
    openSeq = 0;
    // Only the records this search used are dirty.
    std::fill(nodePool.get(), nodePool.get() + poolIndex, PathNode());
    openList.clear(static_cast<size_t>(poolIndex));
    poolIndex = 0;
    searchStarted = false;
    // Dropping the grid handles and clearing searchStarted makes the next doAStar look the grids
    // up again from the entity's map.
    searchMainGrid = Handle<SquareGrid>();
    searchSatGrid = Handle<SquareGrid>();
    prevStatus = PS_Unknown;
}

void PathManager::processRequest() {
    if (prevStatus == PS_Succeeded || prevStatus == PS_Failed)
        deliver();
    // A running search gets one more slice, and nothing new starts until it ends.
    if (prevStatus == PS_InProgress) {
        prevStatus = doAStar();
        return;
    }
    while (!pathRequests.empty()) {
        currRequest = pathRequests.front();
        pathRequests.pop_front();
        Entity* entity = currRequest.hEntity.lookup().get();
        // Requests of dead entities are dropped without a search.
        if (!entity)
            continue;
        if (!entity->getComponentAs<PathComponent>("path"_s).lookup()) {
            // This request is already popped, so the call erases the entity's next queued request,
            // if it has one.
            removeRequest(currRequest.hEntity);
            continue;
        }
        resetSearch();
        // The first slice runs in the same frame the request is taken from the queue.
        prevStatus = doAStar();
        return;
    }
}

// ---- the search -------------------------------------------------------------------------------------

PathNode* PathManager::createNode() {
    // Null once all PAGE_SIZE records are in use for this search.
    if (poolIndex >= PAGE_SIZE)
        return nullptr;
    return &nodePool[poolIndex++];
}

float PathManager::calculateNodeHeuristic(GridCell start, GridCell target) const {
    return cellDistance(start.getX(), start.getZ(), target.getX(), target.getZ());
}

PathManager::CellState& PathManager::stateOf(const GridCell& cell) {
    // Row-major: cell (x, z) is stored at z * cellCols + x. The record belongs to this search only
    // when its stamp equals searchStamp.
    return cells[static_cast<size_t>(cellCols) * cell.getZ() + cell.getX()];
}

// Inserts the node, or moves it to its new place when it is already open
// (its total only ever falls, and it becomes the newest of its total).
void PathManager::pushOpen(PathNode* node) {
    // The node's pool index is its open-list entry, and every push takes a fresh sequence number.
    openList.push(static_cast<int32_t>(node - nodePool.get()), orderKey(node->totalCost, ++openSeq));
}

PathNode* PathManager::popOpen() {
    const int32_t index = openList.pop();
    // A negative index from the open list means the list is empty.
    return index < 0 ? nullptr : &nodePool[index];
}

// The grids of the search: those found when it started, as long as they
// live, or those of the entity's map for a new search; false when either is
// missing.
bool PathManager::findSearchGrids(Entity& entity, SquareGrid*& mainGrid, SquareGrid*& satGrid) {
    mainGrid = nullptr;
    satGrid = nullptr;
    // A running search keeps the grids it started with, even if the entity's map has changed
    // since.
    if (searchStarted) {
        mainGrid = searchMainGrid.lookup().get();
        satGrid = searchSatGrid.lookup().get();
    } else if (MapRootEntity* map = entity.getAncestorOfType<MapRootEntity>().lookup().get()) {
        mainGrid = gridBelow(*map, ".MapData_mainPathGrid/grid");
        satGrid = gridBelow(*map, ".MapData_pathSaturationGrid/grid");
    }
    return mainGrid && satGrid;
}

// Keeps the grids, sizes and stamps the cell records, and opens the start
// node at the entity's cell (none without a transform); false when that
// cell lies outside the grid.
bool PathManager::startSearch(Entity& entity, SquareGrid& mainGrid, SquareGrid& satGrid) {
    searchStarted = true;
    searchMainGrid = mainGrid.getTypedHandle();
    searchSatGrid = satGrid.getTypedHandle();
    expansions = 0;
    const size_t n = static_cast<size_t>(mainGrid.getGridRows()) * mainGrid.getGridCols();
    // cells only ever grows, so a smaller grid reuses the larger array; stamps, not clearing, tell
    // stale records apart.
    if (cells.size() < n)
        cells.resize(n, CellState{0, 0});
    cellCols = mainGrid.getGridCols();
    // Bumping the stamp invalidates every record at once. Only when the counter wraps to 0 are all
    // records cleared and the stamp restarted at 1.
    if (++searchStamp == 0) {
        std::fill(cells.begin(), cells.end(), CellState{0, 0});
        searchStamp = 1;
    }
    // Each saturation grid is registered only once for the periodic relaxation in doFrame.
    if (std::find(saturationGrids.begin(), saturationGrids.end(), satGrid.getTypedHandle()) == saturationGrids.end())
        saturationGrids.push_back(satGrid.getTypedHandle());
    TransformComponent* t = entity.getComponentAs<TransformComponent>("transform"_s).lookup().get();
    // Without a transform no start node is opened, so the open list stays empty and the first
    // expand returns PS_Failed.
    if (!t)
        return true;
    GridCell start = mainGrid.getCellFromPoint(t->getPosition());
    if (!start.isValid())
        return false;
    PathNode* node = createNode();
    node->hex = start;
    node->movementCost = 0.0f;
    // The start's total is its heuristic alone, because its movement cost is 0.
    node->heuristic = node->totalCost = calculateNodeHeuristic(start, currRequest.destination);
    node->parent = nullptr;
    stateOf(start) = CellState{searchStamp, static_cast<int32_t>(node - nodePool.get())};
    pushOpen(node);
    return true;
}

// In single-step mode: true while this frame is one of the frames waited
// between steps.
bool PathManager::waitsForStep() {
    if (!singleStep)
        return false;
    // Example: with stepFrameCount 2, two frames wait and the third expands one node, after which
    // the count starts over.
    if (frameCount < stepFrameCount) {
        ++frameCount;
        return true;
    }
    frameCount = 0;
    return false;
}

// Opens or improves every walkable neighbour of current; false when the
// pool is exhausted (the search fails rather than write past it).
KV_ALWAYS_INLINE inline bool PathManager::openNeighbours(PathNode* current, const SearchArea& area) {
    const int cx = current->hex.getX(), cz = current->hex.getZ();
    for (const auto& d : SquareGrid::neighborOffsets) {
        const int nx = cx + d[0], nz = cz + d[1];
        // Neighbours outside the grid are skipped before the array index is formed.
        if (nx < 0 || nz < 0 || nx >= area.cols || nz >= area.rows)
            continue;
        const size_t at = static_cast<size_t>(area.cols) * static_cast<size_t>(nz) + static_cast<size_t>(nx);
        // A non-zero x in the main grid marks a blocked cell; only x == 0 is walkable.
        if (area.walk[at].x != 0.0f)
            continue;
        CellState& st = cells[at];
        // Saturation is read straight from the array when the two grids have the same shape, and
        // otherwise through the grid's per-cell read.
        const float s = area.sat ? area.sat[at].x : area.satGrid->getCellFloatValue(nx, nz);
        const float movement = stepCost(s, current->movementCost);
        const float heuristic = cellDistance(nx, nz, area.destX, area.destZ);
        const float total = movement + heuristic;
        // A cell already reached in this search, whether open or expanded, is changed only when
        // the new total is strictly lower. It then gets its new costs and parent and is pushed
        // again.
        if (st.stamp == searchStamp) {
            PathNode* listed = &nodePool[st.node];
            if (listed->totalCost > total) {
                listed->movementCost = movement;
                listed->heuristic = heuristic;
                listed->totalCost = total;
                listed->parent = current;
                pushOpen(listed);
            }
            continue;
        }
        PathNode* node = createNode();
        if (!node)
            return false;
        // New nodes name the same grid as the node they were reached from.
        node->hex = GridCell(nx, nz, current->hex.getGrid());
        node->parent = current;
        node->movementCost = movement;
        node->heuristic = heuristic;
        node->totalCost = total;
        st = CellState{searchStamp, static_cast<int32_t>(node - nodePool.get())};
        pushOpen(node);
    }
    return true;
}

// Up to MAX_PASSES_PER_FRAME expansions (one in single-step mode).
PathStatus PathManager::expand(SquareGrid& mainGrid, SquareGrid& satGrid) {
    SearchArea area;
    area.cols = mainGrid.getGridCols();
    area.rows = mainGrid.getGridRows();
    // A grid resized under a search no longer matches its records.
    if (area.cols != cellCols || static_cast<size_t>(area.cols) * static_cast<size_t>(area.rows) > cells.size())
        return PS_Failed;
    // The walk and saturation data are read as one row-major array starting at cell (0, 0),
    // indexed cols * z + x.
    area.walk = mainGrid.cellData(0, 0);
    // Saturation is read at the same cell; a saturation grid of another
    // shape is read cell by cell (NaN outside it).
    area.sat =
        (satGrid.getGridCols() == area.cols && satGrid.getGridRows() == area.rows) ? satGrid.cellData(0, 0) : nullptr;
    area.satGrid = &satGrid;
    area.destX = currRequest.destination.getX();
    area.destZ = currRequest.destination.getZ();
    for (int pass = 0; pass < MAX_PASSES_PER_FRAME; ++pass) {
        PathNode* current = popOpen();
        if (!current)
            break;
        ++expansions;
        // A path is finished only when the destination is taken from the open list, not when the
        // destination is first opened.
        if (current->hex == currRequest.destination) {
            finishPath(&mainGrid, &satGrid, current);
            return PS_Succeeded;
        }
        if (!openNeighbours(current, area))
            return PS_Failed;
        if (singleStep)
            return PS_InProgress;
    }
    // A slice that used every pass without reaching the destination continues next frame, while an
    // open list that ran dry means there is no path.
    return openList.empty() ? PS_Failed : PS_InProgress;
}

PathStatus PathManager::doAStar() {
    Entity* entity = currRequest.hEntity.lookup().get();
    if (!entity)
        return PS_Failed;
    SquareGrid* mainGrid = nullptr;
    SquareGrid* satGrid = nullptr;
    if (!findSearchGrids(*entity, mainGrid, satGrid))
        return PS_Failed;
    // Only the first call of a search opens the start node; a start off the grid ends the request.
    if (!searchStarted && !startSearch(*entity, *mainGrid, *satGrid))
        return PS_Failed;
    // The wait check comes after the start, so even in single-step mode a new search opens its
    // start node on its first frame.
    if (waitsForStep())
        return PS_InProgress;
    return expand(*mainGrid, *satGrid);
}

void PathManager::finishPath(SquareGrid* mainGrid, SquareGrid* satGrid, PathNode* found) {
    int count = 0;
    // Walks from the destination back to the start through the parent links. Each path cell below
    // maxSatMapVal gets maxSatMapVal added and spreads saturation to its surroundings; cells
    // already at or above it are left alone.
    for (PathNode* n = found; n; n = n->parent) {
        ++count;
        if (!currRequest.saturation)
            continue;
        Vec4* cell = satGrid->cellData(n->hex.getX(), n->hex.getZ());
        if (cell && cell->x < maxSatMapVal) {
            // Example: with maxSatMapVal 10, a cell at 2 becomes 12.
            cell->x = maxSatMapVal + cell->x;
            HexCont visited;
            // Each path cell starts its spread with a fresh visited list, so a cell near several
            // path cells can be raised once by each spread.
            diffuseSaturation(satGrid->getCell(n->hex.getX(), n->hex.getZ()), visited);
        }
    }
    // Rubberbanding needs at least three nodes. It rewrites the parent links, so it has to run
    // before the list below is built.
    if (count >= 3 && currRequest.rubberbanding)
        doRubberbanding(mainGrid, found);
    // The list is built destination first, the order PathComponent::acceptPath expects.
    for (PathNode* n = found; n; n = n->parent)
        currentPath.push_back(n->hex);
}

void PathManager::diffuseSaturation(GridCell hex, HexCont& visitedNeighbors) {
    SquareGrid* grid = hex.getGrid().lookup().get();
    if (!grid)
        return;
    std::unordered_set<int64_t> visited;
    for (const GridCell& c : visitedNeighbors)
        visited.insert(cellKey(c.getX(), c.getZ()));
    // Spread on only from the cells this spread raised: it ends.
    std::vector<GridCell> pending{hex};
    while (!pending.empty()) {
        GridCell h = pending.back();
        pending.pop_back();
        // A cell spreads only when the square root of its value is at least 1.5, that is, when the
        // value is 2.25 or more; NaN stops the spread too.
        float s = std::sqrt(grid->getCellFloatValue(h.getX(), h.getZ()));
        if (!(s >= 1.5f))
            continue;
        for (const GridCell& n : grid->getCellValidNeighbors(h.getX(), h.getZ())) {
            Vec4* v = grid->cellData(n.getX(), n.getZ());
            // A neighbour is raised by s only when it is below s and not yet visited. Example: a
            // cell at 10 gives s ≈ 3.16, and a neighbour at 0 rises to 3.16. That neighbour's s ≈
            // 1.78 raises its own low neighbours to about 1.78, whose root of 1.33 is below 1.5,
            // so the spread stops there.
            if (visited.count(cellKey(n.getX(), n.getZ())) || !(s > v->x))
                continue;
            visited.insert(cellKey(n.getX(), n.getZ()));
            visitedNeighbors.push_back(n);
            v->x += s;
            pending.push_back(n);
        }
    }
}

void PathManager::updateSatMap(SquareGrid* pSatMap) {
    for (int z = 0; z < pSatMap->getGridRows(); ++z)
        for (int x = 0; x < pSatMap->getGridCols(); ++x) {
            Vec4* c = pSatMap->cellData(x, z);
            float v = c->x;
            // Empty cells are skipped.
            if (v == 0.0f)
                continue;
            // Example with maxSatMapVal 10: a cell at 10 gives r = -2.5 and loses (6.25 - 2) / 6 ≈
            // 0.71, leaving about 9.29.
            float r = v / maxSatMapVal - 3.5f;
            float relaxed = v - (r * r - 2.0f) / 6.0f;
            c->x = relaxed > 0.0f ? relaxed : 0.0f;  // NaN relaxes to 0
        }
}

bool PathManager::checkTriplet(SquareGrid* pMainGrid, const PathNode* first, const PathNode* middle,
                               const PathNode* last) const {
    if (!first || !middle || !last)
        return false;
    // A cell with no data, outside the grid, counts as blocked.
    auto open = [&](int x, int z) {
        const Vec4* v = pMainGrid->cellData(x, z);
        return v && v->x == 0.0f;
    };
    const int minX = std::min(first->hex.getX(), last->hex.getX());
    const int maxX = std::max(first->hex.getX(), last->hex.getX());
    const int minZ = std::min(first->hex.getZ(), last->hex.getZ());
    const int maxZ = std::max(first->hex.getZ(), last->hex.getZ());
    // When first and last lie in adjacent rows, only the two cells at column minX + 1 are tested.
    // Any other span requires every cell of their bounding box to be open.
    if (maxZ - minZ == 1)
        return open(minX + 1, minZ) && open(minX + 1, maxZ);
    for (int z = minZ; z <= maxZ; ++z)
        for (int x = minX; x <= maxX; ++x)
            if (!open(x, z))
                return false;
    return true;
}

void PathManager::doRubberbanding(SquareGrid* pMainGrid, PathNode* finalNode) {
    PathNode* first = finalNode;
    PathNode* middle = first ? first->parent : nullptr;
    PathNode* last = middle ? middle->parent : nullptr;
    // Example: take D <- C <- B <- A, with parents pointing toward the start. If the box from D to
    // B is clear, D's parent becomes B, C is skipped, and D is tested next with B and A. Otherwise
    // the window moves on to C, B and A.
    while (last) {
        if (checkTriplet(pMainGrid, first, middle, last))
            first->parent = last;
        else
            first = middle;
        middle = last;
        last = last->parent;
    }
}

bool PathManager::isValidMove(GridCell hex1, GridCell hex2) const {
    // Both cells must name live grids, lie inside them, and pass isWalkable.
    return hex1.isValid() && hex2.isValid() && isWalkable(hex1) && isWalkable(hex2);
}
