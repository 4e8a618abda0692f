#pragma once

#include "ai/path/GridCell.h"
#include "ai/path/PathOpenList.h"
#include "ai/path/PathRequest.h"
#include "core/level/SimpleManager.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

class SquareGrid;

// One node of a search: the cell, the costs and the way back.
struct PathNode {
    GridCell hex;
    float movementCost;
    float heuristic;
    float totalCost;
    PathNode* parent;
};

typedef std::deque<PathRequest> RequestCont;
typedef RequestCont::iterator RequestContIt;

// The level's manager of the key "path": takes path requests from the path
// components, keeps them in a queue by priority that ages waiting requests,
// runs one A* search at a time over the requesting map's path grid,
// MAX_PASSES_PER_FRAME expansions per frame, and delivers each outcome to
// the requesting entity's path component one frame after the search ends.
//
// A step costs 1 plus the saturation of the cell entered; the estimate is
// the Manhattan distance in cells. A found path may be shortened
// (rubber-banding) and may raise the saturation along itself, so creatures
// sent one after another spread over routes; the saturation relaxes again
// every satRelaxTime seconds.
//
// Nodes come from a pool made once; a search allocates nothing per node and
// fails (PS_Failed) rather than run past the pool. The open list is a heap
// ordered as a sorted list with ties taken newest first, and a node is found
// by its cell in constant time; resetting after a delivery costs the nodes
// used, not the pool.
class PathManager : public SimpleManager {
    ENABLE_REFLECTOR_AND_DC(PathManager)
public:
    static constexpr int32_t PAGE_SIZE = 100000;
    static constexpr int32_t MAX_PASSES_PER_FRAME = 30;
    static constexpr double MAX_REQUEST_WAIT_TIME = 0.5;

    void doFrame() override;
    void submitRequest(PathRequest request);
    void removeRequest(Handle<Entity> hEntity);
    void maintainQueue();
    void processRequest();
    PathStatus doAStar();
    void removeComponentFromManager(Handle<AbstractComponent> component, Handle<Entity> entity) override;

    bool getSingleStep() const { return singleStep; }
    void setSingleStep(bool set) { singleStep = set; }
    int getStepAmount() const { return stepFrameCount; }
    void setStepAmount(int frameCount) { stepFrameCount = frameCount; }
    float getMaxSatMapVal() const { return maxSatMapVal; }
    void setMaxSatMapVal(float val) { maxSatMapVal = val; }
    double getSatRelaxTime() const { return satRelaxTime; }
    void setSatRelaxTime(double time) { satRelaxTime = time; }
    void colorSaturationMap() {}

    float calculateNodeHeuristic(GridCell start, GridCell target) const;
    // Relaxes every cell of the saturation grid once.
    void updateSatMap(SquareGrid* pSatMap);
    // Raises the neighbours of `hex` by the square root of its saturation,
    // and spreads on from the cells this spread raised.
    void diffuseSaturation(GridCell hex, HexCont& visitedNeighbors);
    bool checkTriplet(SquareGrid* pMainGrid, const PathNode* first, const PathNode* middle, const PathNode* last) const;
    bool isValidMove(GridCell hex1, GridCell hex2) const;

    const RequestCont& getQueue() const { return pathRequests; }
    PathStatus getPrevStatus() const { return prevStatus; }
    const PathRequest& getCurrentRequest() const { return currRequest; }
    // Nodes taken from the pool by the search under way.
    int32_t getPoolIndex() const { return poolIndex; }
    // Expansions made by the last search, for measurements.
    int64_t getExpansions() const { return expansions; }

protected:
    PathManager();
    ~PathManager() override;

private:
    struct CellState {
        uint32_t stamp;
        int32_t node;  // pool index
    };

    // What the expansion of one frame reads of the grids.
    struct SearchArea {
        const Vec4* walk;  // the main grid's cells: walkable where x is 0
        const Vec4* sat;   // the saturation grid's cells, or null when its shape differs
        SquareGrid* satGrid;
        int cols, rows;
        int destX, destZ;
    };

    // The cost rule: a step costs 1 plus the saturation of the cell entered;
    // the estimate is the Manhattan distance in cells.
    static float stepCost(float saturation, float parentMovement) { return (saturation + parentMovement) + 1.0f; }
    static float cellDistance(int x0, int z0, int x1, int z1) {
        return static_cast<float>(std::abs(x0 - x1) + std::abs(z0 - z1));
    }

    // The steps of doAStar.
    bool findSearchGrids(Entity& entity, SquareGrid*& mainGrid, SquareGrid*& satGrid);
    bool startSearch(Entity& entity, SquareGrid& mainGrid, SquareGrid& satGrid);
    bool waitsForStep();
    PathStatus expand(SquareGrid& mainGrid, SquareGrid& satGrid);
    bool openNeighbours(PathNode* current, const SearchArea& area);

    PathNode* createNode();
    void pushOpen(PathNode* node);
    PathNode* popOpen();
    CellState& stateOf(const GridCell& cell);
    void finishPath(SquareGrid* mainGrid, SquareGrid* satGrid, PathNode* found);
    void doRubberbanding(SquareGrid* pMainGrid, PathNode* finalNode);
    void resetSearch();
    void deliver();

    // The open list of pool indices. A node's key is its order as one
    // number: its total in the high half (NaN last), and among equal totals
    // the newest insertion first in the low half.
    PathOpenList openList;
    std::unique_ptr<PathNode[]> nodePool;
    int32_t poolIndex;
    RequestCont pathRequests;
    PathRequest currRequest;
    PathStatus prevStatus;
    HexCont currentPath;
    bool singleStep;
    int32_t stepFrameCount;
    int32_t frameCount;
    double frameTime;
    double timeSinceSatUpdate;
    float maxSatMapVal;
    double satRelaxTime;

    // Per cell of the searched grid: stamped with the search, so a new
    // search needs no clearing.
    std::vector<CellState> cells;
    int32_t cellCols;
    uint32_t searchStamp;
    uint32_t openSeq;
    bool searchStarted;
    int64_t expansions;
    // The grids of the search under way, resolved when it starts.
    Handle<SquareGrid> searchMainGrid;
    Handle<SquareGrid> searchSatGrid;
    // Saturation grids that searches have read, relaxed every satRelaxTime.
    std::vector<Handle<SquareGrid>> saturationGrids;
};
