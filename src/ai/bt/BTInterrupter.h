#pragma once

#include "ai/bt/BTDecorator.h"

// Passes its child's result through until a caller (a script) sets a
// pending result: the next run then terminates the child and answers that
// result instead of running it, and the run after runs the child again.
class BTInterrupter : public BTDecorator {
    ENABLE_REFLECTOR_AND_DC(BTInterrupter)
public:
    StatusCode run() override;
    // Any value but SC_Undefined is a pending interrupt; SC_Undefined
    // withdraws one.
    void setResult(StatusCode desiredResult);
    ErrorReturn<Handle<BTTask>> clone() override;
    // Withdraws the pending result and terminates the child.
    void terminate() override;

    StatusCode getInterruptResult() const { return interruptResult; }

protected:
    BTInterrupter();
    ~BTInterrupter() override;

private:
    StatusCode interruptResult;
};
