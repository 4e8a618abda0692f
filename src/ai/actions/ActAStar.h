#pragma once

#include "ai/actions/Action.h"

// Asks for a path to the target that its entity's "path" component holds and
// reports the outcome of the search as its status: AS_Complete once the path
// is delivered, AS_Failed when the search failed, AS_InProgress meanwhile.
// The request is submitted on the first update (elapsedTime 0) when the
// target is a walkable cell; until then every update tries again. A reset
// makes the next update submit a new request.
class ActAStar : public Action {
    ENABLE_REFLECTOR_AND_DC(ActAStar)
public:
    ActionStatus update(Seconds frameTime) override;
    // A new action with fresh fields.
    Handle<Action> clone() override;

protected:
    ActAStar();
    ~ActAStar() override;
};
