#pragma once

#include "ai/path/GridCell.h"
#include "ai/path/PathRequest.h"
#include "core/level/SimpleComponent.h"
#include "core/math/Random.h"
#include "reflection/runtime/EnableReflector.h"

class DebugCollectorComponent;

// An entity's way to ask the level's path manager (key "path") for a path
// and to receive it: the target, the pending flag, the outcome of the last
// request and the delivered path, handed out one cell at a time from the
// entity's own cell to the destination.
//
// Each submission gets a ticket; the manager's delivery is accepted only
// for the current ticket, so a search that was cancelled or replaced never
// reports its stale path as the answer to a newer request.
class PathComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(PathComponent)
public:
    // Queues the request (cancelling a pending one first) when its priority
    // is RP_Normal..RP_Urgent, its destination valid and the level has a
    // path manager.
    void submitPathRequest(PathRequest request);
    // Withdraws the queued request; the pending flag clears in any case and
    // no later outcome of it is accepted.
    void cancelPathRequest();
    // A delivered path, destination first.
    void acceptPath(const HexCont& calculatedPath);
    void acceptOutcome(PathStatus status_);
    // The next cell of the path, from the start cell on; the invalid cell
    // when none is left.
    GridCell getNextPathStep();
    bool pathRemaining() const;
    bool wasPathCancelled();
    bool isRequestPending() const { return requestPending; }
    // The outcome of the last request, then PS_Unknown.
    PathStatus requestStatus();
    void clearPath();
    void cancelCurrentPath();
    void setPathTarget(GridCell destination) { pathTarget = destination; }
    GridCell getPathTarget() const { return pathTarget; }
    // The same two for scripts, which hold world positions rather than
    // cells: the target becomes the cell under `position` on the main path
    // grid of the entity's map (true when there is such a cell), and the
    // next step comes back as its cell's world position with w = 1, or as
    // the zero vector when no step is left.
    bool setPathTargetPosition(Vec4 position);
    Vec4 getNextPathStepPosition();
    void doFrame() override;
    void onLoadComplete() override;
    void applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) override;

    const HexCont& getCurrentPath() const { return currPath; }
    RequestHandle getCurrentTicket() const { return currentTicket; }

protected:
    PathComponent();
    ~PathComponent() override;

private:
    GridCell pathTarget;
    HexCont currPath;
    HexCont debugPathNodes;
    HexCont debugOpenNodes;
    HexCont debugClosedNodes;
    // Cells of currPath still to hand out, counted from the back.
    size_t remaining;
    bool requestPending;
    bool pathCancelled;
    PathStatus status;
    bool path;
    RequestHandle currentTicket;
};
