/*
 * Holds one entity's side of path finding. submitPathRequest issues a new ticket and queues the
 * request with the level's path manager. The manager later calls acceptOutcome and, on success,
 * acceptPath. The entity then pulls steps with getNextPathStep until pathRemaining is false.
 * requestStatus and wasPathCancelled are read-once flags that reset when read. A new submission
 * first clears the previous status.
 */
#include "ai/path/PathComponent.h"

#include "ai/path/PathManager.h"
#include "ai/path/SquareGrid.h"
#include "core/debug/IDebugDrawCollector.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/MapRootEntity.h"
#include "core/level/TransformComponent.h"
#include "core/system/GlobalConfigSystem.h"
#include "core/system/SystemSystem.h"

namespace {
// Null when the component has no Coordinator ancestor. The manager stored under "path" is cast to
// PathManager and resolved.
PathManager* pathManagerOf(const Object& component) {
    Coordinator* level = component.getAncestorOfType<Coordinator>().lookup().get();
    if (!level)
        return nullptr;
    return checked_handle_cast<PathManager>(level->getManager("path"_s)).lookup().get();
}
}  // namespace

PathComponent::PathComponent()
    : remaining(0),
      requestPending(false),
      pathCancelled(false),
      status(PS_Unknown),
      path(false),
      currentTicket(kNoRequest) {}

PathComponent::~PathComponent() = default;

void PathComponent::submitPathRequest(PathRequest request) {
    status = PS_Unknown;
    path = false;
    // The old entry is withdrawn and its ticket voided before the new ticket is issued.
    if (requestPending)
        cancelPathRequest();
    // Priorities above RP_Urgent and destinations not inside a live grid are rejected silently:
    // nothing is queued, requestPending stays false and status stays PS_Unknown.
    if (static_cast<uint32_t>(request.priority) > RP_Urgent || !request.destination.isValid())
        return;
    PathManager* manager = pathManagerOf(*this);
    if (!manager)
        return;
    // The ticket is stored before submission, so that the manager's later delivery can be matched
    // against currentTicket.
    request.ticket = getNextRequestHandle();
    currentTicket = request.ticket;
    manager->submitRequest(request);
    requestPending = true;
}

void PathComponent::cancelPathRequest() {
    if (requestPending)
        if (PathManager* manager = pathManagerOf(*this))
            manager->removeRequest(checked_handle_cast<Entity>(getParent()));
    requestPending = false;
    // A search already under way for the old request finishes, but its
    // outcome is no longer this component's answer.
    currentTicket = kNoRequest;
}

void PathComponent::acceptPath(const HexCont& calculatedPath) {
    currPath = calculatedPath;
    // remaining starts at the full length. Steps are handed out from the back, which is the start
    // cell because the path arrives destination first.
    remaining = currPath.size();
    status = PS_Succeeded;
}

void PathComponent::acceptOutcome(PathStatus status_) {
    status = status_;
    requestPending = false;
}

GridCell PathComponent::getNextPathStep() {
    if (currPath.empty() || remaining == 0)
        return GridCell();
    // Example: a path [D, B, S] with remaining 3 yields S, then B, then D, then the invalid cell.
    --remaining;
    return currPath[remaining];
}

bool PathComponent::setPathTargetPosition(Vec4 position) {
    Entity* entity = checked_handle_cast<Entity>(getParent()).lookup().get();
    TransformComponent* transform =
        entity ? entity->getComponentAs<TransformComponent>("transform"_s).lookup().get() : nullptr;
    Object* map = transform ? transform->findMap().lookup().get() : nullptr;
    // The grid is looked up under the map at ".MapData_mainPathGrid/grid", the same place
    // PathManager searches.
    SquareGrid* grid =
        map ? checked_handle_cast<SquareGrid>(map->getDescendantByPath(".MapData_mainPathGrid/grid"_s)).lookup().get()
            : nullptr;
    if (!grid)
        return false;
    const GridCell cell = grid->getCellFromPoint(position);
    // A position off the grid leaves the previous target in place.
    if (!cell.isValid())
        return false;
    pathTarget = cell;
    return true;
}

Vec4 PathComponent::getNextPathStepPosition() {
    const GridCell step = getNextPathStep();
    // The none-left answer has w = 0, which tells it apart from a real step, whose w is 1.
    if (!step.isValid())
        return Vec4();
    Vec4 p = step.getWorldCoords();
    p.w = 1.0f;
    return p;
}

bool PathComponent::pathRemaining() const {
    return !currPath.empty() && remaining > 0;
}

bool PathComponent::wasPathCancelled() {
    bool was = pathCancelled;
    pathCancelled = false;
    return was;
}

PathStatus PathComponent::requestStatus() {
    PathStatus s = status;
    status = PS_Unknown;
    return s;
}

void PathComponent::clearPath() {
    currPath.clear();
    remaining = 0;
}

void PathComponent::cancelCurrentPath() {
    // Sets the flag wasPathCancelled reports but leaves any pending request alone;
    // cancelPathRequest withdraws that.
    pathCancelled = true;
    clearPath();
}

void PathComponent::doFrame() {}

void PathComponent::onLoadComplete() {}

void PathComponent::applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) {
    GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>();
    // Draws only when path debug drawing is on in the global config and the entity has a
    // transform.
    if (!config || !config->getDebugDrawPathInfoEnabled() || !getSiblingAs<TransformComponent>("transform"_s).lookup())
        return;
    IDebugDrawCollector* collector = IDebugDrawCollector::resolve(dcc);
    if (!collector)
        return;
    const Vec4 white(1.0f, 1.0f, 1.0f, 1.0f);
    // Walks from the back (the start cell) toward index 0 (the destination). At a fixed height of
    // 1.3 it draws a flat vector to the following cell, plus a zero-length marker at each cell.
    for (size_t i = currPath.size(); i-- > 0;) {
        Vec4 p = currPath[i].getWorldCoords();
        p.y = 1.3f;
        if (i > 0) {
            Vec4 next = currPath[i - 1].getWorldCoords();
            collector->addVector3D(LS_VECTOR, p, Vec4(next.x - p.x, 0.0f, next.z - p.z, next.w - p.w), white);
        }
        collector->addVector3D(LS_VECTOR, p, Vec4(), white);
    }
}
