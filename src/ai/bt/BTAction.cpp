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
    if (type == T_Action)
        if (Action* action = hAction.lookup().get())
            if (!action->isDying())
                action->murder();
}

StatusCode BTAction::run() {
    int64_t s = AS_InProgress;
    switch (type) {
        case T_Action: {
            Action* action = hAction.lookup().get();
            if (!action)
                return SC_InvalidHandle;
            double frameTime = 0.0;
            if (!levelFrameTime(frameTime))
                return SC_InvalidHandle;
            s = action->update(frameTime);
            if (s == AS_Complete || s == AS_Failed)
                action->reset();
            break;
        }
        case T_Function:
            if (!actionFn)
                return SC_Undefined;
            s = actionFn(unchecked_handle_cast<Entity>(getParent()));
            break;
        case T_ReflectorPtr: {
            if (!reflectorPtr)
                return SC_Undefined;
            ErrorReturn<Variant> result = reflectorPtr->call(getParent());
            KV_CHECK_ERROR(result.code.succeeded(), SC_Failure, "BTAction reflectorPtr call failed!");
            ErrorReturn<ReflectorPtr> status = result.value.get<ReflectorPtr>();
            KV_CHECK_ERROR(status.code.succeeded() && status.value, SC_Failure,
                           "Unexpected reflectorPtr return value!");
            s = static_cast<int64_t>(status.value->getEnumValue());
            break;
        }
        default:
            // Never given anything to run: no status to map.
            return SC_Undefined;
    }
    switch (s) {
        case AS_InProgress:
            return SC_NeedMoreTime;
        case AS_Complete:
            return SC_Success;
        case AS_Failed:
            return SC_Failure;
        default:
            return SC_Undefined;
    }
}

void BTAction::terminate() {
    if (type == T_Action)
        if (Action* action = hAction.lookup().get())
            action->terminate();
}

void BTAction::setTreeParent(Handle<Entity> hBaseEntity) {
    setParent(unchecked_handle_cast<Object>(hBaseEntity));
    if (type == T_Action)
        if (Action* action = hAction.lookup().get())
            action->setParent(getParent());
}

void BTAction::setAction(Handle<Action> action) {
    hAction = action;
    if (Action* a = action.lookup().get()) {
        a->setParentTask(getHandle(static_cast<BTTask*>(this)));
        type = T_Action;
    }
}

void BTAction::setActionFn(BTActionFn func) {
    actionFn = func;
    type = T_Function;
}

void BTAction::setReflectorPtr(ReflectorPtr func) {
    reflectorPtr = func;
    type = T_ReflectorPtr;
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
            break;
    }
    return cloneResult(copy, ok);
}
