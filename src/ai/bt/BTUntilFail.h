#pragma once

#include "ai/bt/BTDecorator.h"

// Runs its child until it fails: SC_Failure then, SC_NeedMoreTime until.
class BTUntilFail : public BTDecorator {
    ENABLE_REFLECTOR_AND_DC(BTUntilFail)
public:
    StatusCode run() override;
    ErrorReturn<Handle<BTTask>> clone() override;

protected:
    BTUntilFail();
    ~BTUntilFail() override;
};
