#pragma once

#include "ai/bt/BTRandomState.h"

// The one-child-per-tick composites over a shuffled order of their children
// (random selector and sequence). Rule says what a child's answer means:
//   - `endsPass`: the pass ends at once with that answer as the result;
//   - `movesOn`: on to the next child; past the last one the pass ends with
//     that answer as the result;
//   - SC_NeedMoreTime, and every other answer unless `otherAnswersMoveOn`:
//     the composite stays on the child.
// Every end of a pass draws a new order for the next run. An empty
// composite answers `emptyResult`.
//
// The override is left out of the class records: scripts reach it through
// BTTask's, which dispatches to this one.
template <class Rule>
class BTRandomComposite : public BTRandomState {
public:
    //! \cond
    StatusCode run() override;
    //! \endcond

protected:
    BTRandomComposite() = default;
    ~BTRandomComposite() override = default;
};

struct BTRandomSelectorRule {
    static constexpr StatusCode endsPass = SC_Success;
    static constexpr StatusCode movesOn = SC_Failure;
    static constexpr StatusCode emptyResult = SC_Undefined;
    static constexpr bool otherAnswersMoveOn = false;
};

// Unlike the plain sequence, SC_InvalidHandle terminates nothing here: it
// moves on like a success.
struct BTRandomSequenceRule {
    static constexpr StatusCode endsPass = SC_Failure;
    static constexpr StatusCode movesOn = SC_Success;
    static constexpr StatusCode emptyResult = SC_Failure;
    static constexpr bool otherAnswersMoveOn = true;
};

extern template class BTRandomComposite<BTRandomSelectorRule>;
extern template class BTRandomComposite<BTRandomSequenceRule>;
