#pragma once

#include "ai/bt/BTParallelState.h"
#include "core/base/Hints.h"

// The composites that run, within one tick, every child still taking part
// in the current pass, in order (parallel selector and sequence). A child
// that answers SC_NeedMoreTime stays in the pass; Rule's `endsAll`
// terminates everything and is the composite's result; any other answer
// takes the child out of the pass. The tick in which no child is left ends
// the pass with Rule's `passResult`. When the last entry of the list leaves
// while earlier ones still run, the list is refilled with every child for
// the next tick if Rule's `refillsAfterLastEntry`; otherwise the remaining
// entries carry on alone.
//
// The overrides are left out of the class records: scripts reach them
// through BTParallelState's and BTTask's, which dispatch to these.
template <class Rule>
class BTParallelComposite : public BTParallelState {
public:
    //! \cond
    void runActiveTask() override;
    // Every child of every tick passes through this loop: its steps are
    // inlined into it.
    KV_FLATTEN StatusCode run() override;
    //! \endcond

protected:
    BTParallelComposite() = default;
    ~BTParallelComposite() override = default;

private:
    void step();
};

struct BTParallelSelectorRule {
    static constexpr StatusCode endsAll = SC_Success;
    static constexpr StatusCode passResult = SC_Failure;
    static constexpr bool refillsAfterLastEntry = false;
};

struct BTParallelSequenceRule {
    static constexpr StatusCode endsAll = SC_Failure;
    static constexpr StatusCode passResult = SC_Success;
    static constexpr bool refillsAfterLastEntry = true;
};

extern template class BTParallelComposite<BTParallelSelectorRule>;
extern template class BTParallelComposite<BTParallelSequenceRule>;
