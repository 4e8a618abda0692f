#pragma once

#include "ai/bt/BTDecorator.h"

// Runs its child until it succeeds: SC_Success then, SC_NeedMoreTime until.
class BTUntilSucceed : public BTDecorator {
    ENABLE_REFLECTOR_AND_DC(BTUntilSucceed)
public:
    StatusCode run() override;
    ErrorReturn<Handle<BTTask>> clone() override;

protected:
    BTUntilSucceed();
    ~BTUntilSucceed() override;
};
