#pragma once

#include "ai/bt/BTRandomComposite.h"

// A selector over its children in a shuffled order: succeeds (and draws a
// new order) at the first success, fails when the last one has failed; any
// other answer keeps it on that child.
class BTRandomSelector : public BTRandomComposite<BTRandomSelectorRule> {
    ENABLE_REFLECTOR_AND_DC(BTRandomSelector)
public:
    ErrorReturn<Handle<BTTask>> clone() override;

protected:
    BTRandomSelector();
    ~BTRandomSelector() override;
};
