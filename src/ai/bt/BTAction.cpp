/*
 * Implements the action leaf. Each setter picks one of three sources; run calls the chosen source
 * and maps its int64 ActionStatus to a StatusCode through statusOfAction. An Action-object source
 * is tied to the leaf: its parent task and object parent follow the leaf, it is reset after it
 * completes or fails, it is terminated with the leaf and it is murdered in the destructor. Cloning
 * copies the source, and an action source is copied through the action's own clone.
 */
#include "ai/bt/BTAction.h"

#include "ai/actions/Action.h"
#include "core/base/Assertions.h"
#include "core/base/Check.h"
#include "core/level/Entity.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/SavedArguments.h"

BTAction::BTAction() : type(T_Unknown), actionFn(nullptr) {}

BTAction::~BTAction() {
    murderOwned();
}

void BTAction::murderOwned() {
    // Only an action that still resolves and is not already dying is murdered, so an action whose
    // destruction is under way is left to that destruction.
    if (type == T_Action)
        if (Action* action = hAction.lookup().get())
            if (!action->isDying())
                action->murder();
}

// The plain function, the common leaf, runs here (and, through
// leafFunction, straight from the parent's runChild); the action object and
// the script's callable need a larger frame and run out of line.
StatusCode BTAction::run() {
    switch (type) {
        case T_Function:
            if (!actionFn)
                return SC_Undefined;
            // getParent is the entity given by setTreeParent; the returned ActionStatus goes
            // through the same mapping as the other two sources.
            return statusOfAction(actionFn(unchecked_handle_cast<Entity>(getParent())));
        case T_Action:
            return runAction();
        case T_ReflectorPtr:
            return runCallable();
        default:
            // Never given anything to run: no status to map.
            return SC_Undefined;
    }
}

StatusCode BTAction::runAction() {
    Action* action = hAction.lookup().get();
    if (!action)
        return SC_InvalidHandle;
    double frameTime = 0.0;
    // Without a level frame time the action is not updated at all, and nothing about it changes.
    if (!levelFrameTime(frameTime))
        return SC_InvalidHandle;
    const int64_t s = action->update(frameTime);
    // The reset happens before the status is returned, so the next run starts a new pass; an
    // action's own reset decides whether elapsedTime survives.
    if (s == AS_Complete || s == AS_Failed)
        action->reset();
    return statusOfAction(s);
}

StatusCode BTAction::runCallable() {
    if (!reflectorPtr)
        return SC_Undefined;
    ErrorReturn<Variant> result = reflectorPtr->call(getParent());
    KV_CHECK_ERROR(result.code.succeeded(), SC_Failure, "BTAction reflectorPtr call failed!");
    ErrorReturn<ReflectorPtr> status = result.value.get<ReflectorPtr>();
    KV_CHECK_ERROR(status.code.succeeded() && status.value, SC_Failure, "Unexpected reflectorPtr return value!");
    // The callable must return a reflected enum, whose integer value is mapped as an ActionStatus.
    return statusOfAction(static_cast<int64_t>(status.value->getEnumValue()));
}

void BTAction::terminate() {
    if (type == T_Action)
        if (Action* action = hAction.lookup().get())
            action->terminate();
}

void BTAction::setTreeParent(Handle<Entity> hBaseEntity) {
    // The leaf is parented first because the action then takes the leaf's new parent through
    // getParent.
    setParent(unchecked_handle_cast<Object>(hBaseEntity));
    if (type == T_Action)
        if (Action* action = hAction.lookup().get())
            action->setParent(getParent());
}

void BTAction::setAction(Handle<Action> action) {
    hAction = action;
    if (Action* a = action.lookup().get()) {
        // When the handle does not resolve it is still stored, but type and leafFunction stay as
        // they were, so run keeps using the previous source.
        a->setParentTask(getHandle(static_cast<BTTask*>(this)));
        type = T_Action;
        // Clearing leafFunction stops the parent's direct call from still reaching an earlier
        // plain function.
        leafFunction.clear();
    }
}

void BTAction::setActionFn(BTActionFn func) {
    actionFn = func;
    type = T_Function;
    // leafFunction mirrors actionFn so that the parent's runChild can call the plain function
    // directly.
    leafFunction.set(func);
}

void BTAction::setReflectorPtr(ReflectorPtr func) {
    reflectorPtr = func;
    type = T_ReflectorPtr;
    leafFunction.clear();
}

ErrorReturn<Handle<BTTask>> BTAction::clone() {
    Handle<BTAction> h;
    BTAction* copy = makeNode(h);
    if (!copy)
        return cloneResult(nullptr, false);
    bool ok = true;
    switch (type) {
        case T_Action: {
            Action* action = hAction.lookup().get();
            Action* actionCopy = nullptr;
            Handle<Action> copiedAction;
            if (action) {
                // What the copy carries over depends on the action's clone; ActWatchPlayer's, for
                // example, returns a fresh default instance.
                copiedAction = action->clone();
                actionCopy = copiedAction.lookup().get();
            }
            if (actionCopy)
                copy->setAction(copiedAction);
            else
                ok = false;
            break;
        }
        case T_Function:
            copy->setActionFn(actionFn);
            break;
        case T_ReflectorPtr:
            copy->setReflectorPtr(reflectorPtr);
            break;
        default:
            // A T_Unknown leaf copies nothing, so its copy also answers SC_Undefined.
            break;
    }
    return cloneResult(copy, ok);
}
