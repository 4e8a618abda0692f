#pragma once

#include "ai/bt/BTParallelComposite.h"

// Runs, within one tick, every child still taking part in the current pass,
// in order. The first success terminates everything and succeeds; a child
// that finishes otherwise (failure, SC_Undefined, SC_InvalidHandle) leaves
// the pass; the composite fails when no child is left. The entries that
// remain after the last one leaves carry on alone in the next tick.
class BTParallelSelector : public BTParallelComposite<BTParallelSelectorRule> {
    ENABLE_REFLECTOR_AND_DC(BTParallelSelector)
public:
    ErrorReturn<Handle<BTTask>> clone() override;

protected:
    BTParallelSelector();
    ~BTParallelSelector() override;
};
