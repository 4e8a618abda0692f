#pragma once

#include "ai/bt/BTParallelComposite.h"

// Runs, within one tick, every child still taking part in the current pass,
// in order. A child that finishes (anything but SC_NeedMoreTime or
// SC_Failure) leaves the pass; a failure terminates everything and fails the
// composite; the composite succeeds in the tick in which its last remaining
// child finishes. When the last entry of the list finishes while earlier
// ones still run, the list is refilled with every child for the next tick.
class BTParallelSequence : public BTParallelComposite<BTParallelSequenceRule> {
    ENABLE_REFLECTOR_AND_DC(BTParallelSequence)
public:
    ErrorReturn<Handle<BTTask>> clone() override;

protected:
    BTParallelSequence();
    ~BTParallelSequence() override;
};
