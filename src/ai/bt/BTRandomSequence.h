#pragma once

#include "ai/bt/BTRandomComposite.h"

// A sequence over its children in a shuffled order, drawn again after every
// pass, failure and terminate. A failure ends the pass; any answer other
// than SC_NeedMoreTime moves on to the next child (SC_InvalidHandle too:
// unlike the plain sequence, it terminates nothing).
class BTRandomSequence : public BTRandomComposite<BTRandomSequenceRule> {
    ENABLE_REFLECTOR_AND_DC(BTRandomSequence)
public:
    ErrorReturn<Handle<BTTask>> clone() override;

protected:
    BTRandomSequence();
    ~BTRandomSequence() override;
};
