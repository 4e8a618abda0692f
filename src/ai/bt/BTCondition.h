#pragma once

#include "ai/bt/BTTask.h"
#include "reflection/runtime/ReflectorPtr.h"

// The leaf that asks a question: a plain function of the entity (used when
// set) or a script's callable answers a StatusCode. A failure fails; a
// success runs the first child in the same tick when there is one; anything
// else passes through. Only the first child is ever run.
//
// A condition given neither a function nor a callable fails; a failing
// script callable is reported and counts as a failure.
class BTCondition : public BTTask {
    ENABLE_REFLECTOR_AND_DC(BTCondition)
public:
    StatusCode run() override;
    ErrorReturn<Handle<BTTask>> clone() override;
    void setConditionFunc(BTConditionFn fn);
    void setReflectorPtr(ReflectorPtr rPtr);

protected:
    BTCondition();
    ~BTCondition() override;

private:
    BTConditionFn conditionFunc;
    ReflectorPtr reflectorPtr;
};
