/*
 * Switches the entity's "behaviors" component to the behavior name this action holds, finishing in
 * a single update.
 */
#include "ai/actions/ActGoToBehavior.h"

#include "ai/bt/BTComponent.h"
#include "core/level/Entity.h"

ActGoToBehavior::ActGoToBehavior() = default;

ActGoToBehavior::~ActGoToBehavior() = default;

ActionStatus ActGoToBehavior::update(Seconds /*frameTime*/) {
    Entity* entity = getEntity().lookup().get();
    BTComponent* behaviors = entity ? entity->getComponentAs<BTComponent>("behaviors"_s).lookup().get() : nullptr;
    if (!behaviors)
        return AS_InvalidHandle;
    // The name is passed on unchecked, and the action completes in this same update.
    behaviors->setBehavior(behavior);
    return AS_Complete;
}

Handle<Action> ActGoToBehavior::clone() {
    Handle<ActGoToBehavior> h = construct<ActGoToBehavior>(btAllocationCategory);
    // The copy keeps the behavior name; if the new object can't be looked up, the handle is
    // returned without it.
    if (ActGoToBehavior* copy = h.lookup().get())
        copy->setBehaviorLookup(behavior);
    return unchecked_handle_cast<Action>(h);
}

void ActGoToBehavior::setBehaviorLookup(String behave) {
    behavior = behave;
}
