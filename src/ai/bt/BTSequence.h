#pragma once

#include "ai/bt/BTSerialComposite.h"

// Runs its children one per tick, in order: succeeds when the last one has
// succeeded, fails (and starts over) at the first failure. A child that
// answers SC_Undefined counts as a success; one that answers
// SC_InvalidHandle terminates the whole sequence.
//
// A terminate that arrives while a child runs makes that tick a success (the
// owner switched behaviour under it). The flag is cleared at the start of
// every run, so a terminate from an earlier tick never turns the next
// child's failure into a success.
class BTSequence : public BTSerialComposite<BTSequenceRule> {
    ENABLE_REFLECTOR_AND_DC(BTSequence)
public:
    ErrorReturn<Handle<BTTask>> clone() override;

protected:
    BTSequence();
    ~BTSequence() override;
};
