#pragma once

#include "ai/bt/BTTask.h"

#include <cstdint>

// A node with at most one child (the first of its list) whose result it
// reshapes. Abstract; BTLib::BTCreateDecorator makes the concrete ones by
// type.
class BTDecorator : public BTTask {
    ENABLE_REFLECTOR(BTDecorator)
public:
    enum DecoratorType : int32_t {
        DT_Limit = 0,
        DT_UntilFail = 1,
        DT_Inverter = 2,
        DT_Interrupter = 3,
        DT_UntilSucceed = 4,
        DT_WaitTimer = 5,
        DT_FailFilter = 6,
    };

    // Terminates the child (if it resolves); the own flag is not set.
    void terminate() override;

protected:
    BTDecorator();
    ~BTDecorator() override;

    //! \cond
    // Takes the child only when there is none yet (addChild answers `child`
    // either way); the position is not used.
    bool takeChild(const Handle<BTTask>& child) override;
    //! \endcond

    // The common start of run: SC_Undefined without a child,
    // SC_InvalidHandle when it does not resolve; otherwise the child.
    BTTask* resolveChild(StatusCode& early) const;
    // Clones the child (if any) into `copy`; false when it does not resolve
    // or its clone fails.
    bool cloneChildInto(BTTask& copy) const { return cloneChildrenInto(copy); }
};
