#pragma once

#include "ai/bt/BTDecorator.h"

// Turns a failure into a success; SC_NeedMoreTime passes; SC_Undefined and
// SC_InvalidHandle from the child give SC_Undefined.
class BTFailFilter : public BTDecorator {
    ENABLE_REFLECTOR_AND_DC(BTFailFilter)
public:
    StatusCode run() override;
    ErrorReturn<Handle<BTTask>> clone() override;

protected:
    BTFailFilter();
    ~BTFailFilter() override;
};
