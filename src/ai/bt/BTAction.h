#pragma once

#include "ai/bt/BTTask.h"
#include "core/base/Hints.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <cstdint>

class Action;

// The leaf that does the work: each run it gets an ActionStatus from an
// Action object, a plain function of the entity, or a script's callable,
// and maps it (in progress: SC_NeedMoreTime; complete: SC_Success; failed:
// SC_Failure; anything else: SC_Undefined). An action object is reset when
// it completes or fails, terminated with the leaf, and murdered with it.
//
// A leaf that was never given anything to run answers SC_Undefined; a
// failing script callable is reported and counts as a failure.
class BTAction final : public BTTask {
    ENABLE_REFLECTOR_AND_DC(BTAction)
public:
    enum Type : int32_t {
        T_Action = 0,
        T_Function = 1,
        T_ReflectorPtr = 2,
        T_Unknown = 3,
    };

    StatusCode run() override;
    // Terminates the action object (kind T_Action); sets no flag.
    void terminate() override;
    ErrorReturn<Handle<BTTask>> clone() override;
    // The entity becomes the object parent of this leaf and, for kind
    // T_Action, of its action; there are no children to visit.
    void setTreeParent(Handle<Entity> hBaseEntity) override;
    // Stores the handle; when it resolves the action's parentTask becomes
    // this leaf and the kind T_Action.
    void setAction(Handle<Action> action);
    void setActionFn(BTActionFn func);
    void setReflectorPtr(ReflectorPtr func);

    Type getActionType() const { return type; }
    Handle<Action> getAction() const { return hAction; }

protected:
    BTAction();
    // Murders an owned action that still resolves.
    ~BTAction() override;

    void murderOwned() override;

private:
    // run for kinds T_Action and T_ReflectorPtr (left out of the class
    // records: scripts reach them through run).
    //! \cond
    KV_NOINLINE StatusCode runAction();
    KV_NOINLINE StatusCode runCallable();
    //! \endcond

    Type type;
    Handle<Action> hAction;
    BTActionFn actionFn;
    ReflectorPtr reflectorPtr;
};
