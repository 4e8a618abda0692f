#pragma once

#include "ai/actions/Action.h"
#include "core/math/Vector.h"
#include "reflection/runtime/EnableReflector.h"

// Follows its entity's position on the ground plane in steps: a step is
// taken when the entity has moved more than half a unit along x or along z
// (each axis alone; y is ignored) from where the last step was taken. A
// step needs the entity's "sound" component but plays nothing: the head
// bob plays the footsteps in time with the walk. Never ends.
class ActTakeFootstep : public Action {
    ENABLE_REFLECTOR_AND_DC(ActTakeFootstep)
public:
    ActionStatus update(Seconds frameTime) override;
    Handle<Action> clone() override;

    Vec4 getPrevFootstepPos() const { return prevFootstepPos; }

protected:
    ActTakeFootstep();
    ~ActTakeFootstep() override;

private:
    // The entity's position at the last step (its first update counts as one).
    Vec4 prevFootstepPos;
};
