#pragma once

#include "ai/bt/BTDecorator.h"

#include <cstdint>

// Lets its child run runLimit times in a row, then refuses one tick with
// SC_Failure without running it, and starts counting again. Counts runs, not
// completions; terminate starts a new count.
class BTLimit : public BTDecorator {
    ENABLE_REFLECTOR_AND_DC(BTLimit)
public:
    StatusCode run() override;
    void terminate() override;
    ErrorReturn<Handle<BTTask>> clone() override;

    uint32_t getRunLimit() const { return runLimit; }
    uint32_t getRunSoFar() const { return runSoFar; }

protected:
    BTLimit();
    ~BTLimit() override;

private:
    uint32_t runLimit;
    uint32_t runSoFar;
};
