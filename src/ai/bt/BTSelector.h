#pragma once

#include "ai/bt/BTSerialComposite.h"

// Tries its children one per tick, in order: succeeds (and starts over) at
// the first success, fails when the last one has failed. Any other answer
// keeps it on that child.
class BTSelector : public BTSerialComposite<BTSelectorRule> {
    ENABLE_REFLECTOR_AND_DC(BTSelector)
public:
    ErrorReturn<Handle<BTTask>> clone() override;

protected:
    BTSelector();
    ~BTSelector() override;
};
