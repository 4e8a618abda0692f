#pragma once

#include "ai/bt/BTDecorator.h"

// Swaps success and failure; SC_NeedMoreTime passes; SC_Undefined and
// SC_InvalidHandle from the child give SC_Undefined.
class BTInverter : public BTDecorator {
    ENABLE_REFLECTOR_AND_DC(BTInverter)
public:
    StatusCode run() override;
    ErrorReturn<Handle<BTTask>> clone() override;

protected:
    BTInverter();
    ~BTInverter() override;
};
