#pragma once

#include "ai/bt/BTTask.h"

// Tries its children one per tick, in order: succeeds (and starts over) at
// the first success, fails when the last one has failed. Any other answer
// keeps it on that child.
class BTSelector : public BTTask {
    ENABLE_REFLECTOR_AND_DC(BTSelector)
public:
    StatusCode run() override;
    // The common terminate, then back to the first child.
    void terminate() override;
    ErrorReturn<Handle<BTTask>> clone() override;

protected:
    BTSelector();
    ~BTSelector() override;
};
