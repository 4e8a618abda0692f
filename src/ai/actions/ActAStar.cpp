/*
 * Gives the path-request action its update: it finds the entity's "path" component, submits one
 * request when the stored target is a walkable cell, then turns the component's request status
 * into the action's status.
 */
#include "ai/actions/ActAStar.h"

#include "ai/path/PathComponent.h"
#include "ai/path/SquareGrid.h"
#include "core/level/Entity.h"

ActAStar::ActAStar() = default;

ActAStar::~ActAStar() = default;

ActionStatus ActAStar::update(Seconds frameTime) {
    Entity* entity = getEntity().lookup().get();
    PathComponent* path = entity ? entity->getComponentAs<PathComponent>("path"_s).lookup().get() : nullptr;
    // A missing entity or component fails at once, before any request.
    if (!path)
        return AS_InvalidHandle;
    // elapsedTime grows only after a submit, so it acts as the "already submitted" flag; with a
    // frameTime of 0 it stays 0 and the next update submits again.
    if (elapsedTime == 0.0) {
        const GridCell target = path->getPathTarget();
        if (target.isValid() && isWalkable(target)) {
            path->submitPathRequest(PathRequest(getEntity(), target, RP_Normal, true, false));
            elapsedTime += frameTime;
        }
    }
    switch (path->requestStatus()) {
        case PS_Succeeded:
            return AS_Complete;
        case PS_Failed:
            return AS_Failed;
        // Covers every other status, including the one before any request.
        default:
            return AS_InProgress;
    }
}

Handle<Action> ActAStar::clone() {
    // The copy gets default fields: nothing of this action's state.
    return unchecked_handle_cast<Action>(construct<ActAStar>(btAllocationCategory));
}
