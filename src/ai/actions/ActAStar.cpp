#include "ai/actions/ActAStar.h"

#include "ai/path/PathComponent.h"
#include "ai/path/SquareGrid.h"
#include "core/level/Entity.h"

ActAStar::ActAStar() = default;

ActAStar::~ActAStar() = default;

ActionStatus ActAStar::update(Seconds frameTime) {
    Entity* entity = getEntity().lookup().get();
    if (elapsedTime == 0.0) {
        PathComponent* path = entity ? entity->getComponentAs<PathComponent>("path"_s).lookup().get() : nullptr;
        if (!path)
            return AS_InvalidHandle;
        const GridCell target = path->getPathTarget();
        if (target.isValid() && target.getFloatValue(0) == 0.0f) {
            path->submitPathRequest(PathRequest(getEntity(), target, RP_Normal, true, false));
            elapsedTime += frameTime;
        }
    }
    PathComponent* path = entity ? entity->getComponentAs<PathComponent>("path"_s).lookup().get() : nullptr;
    if (!path)
        return AS_InvalidHandle;
    switch (path->requestStatus()) {
        case PS_Succeeded:
            return AS_Complete;
        case PS_Failed:
            return AS_Failed;
        default:
            return AS_InProgress;
    }
}

Handle<Action> ActAStar::clone() {
    return unchecked_handle_cast<Action>(construct<ActAStar>(btAllocationCategory));
}
