#pragma once

#include "ai/bt/BTTask.h"

// The one-child-per-tick composites (selector and sequence): each run runs
// the child at the position, and the composite's Rule says what the child's
// answer means:
//   - `endsPass`: the pass ends at once, back to the first child, with that
//     answer as the result;
//   - `movesOn`: on to the next child; past the last one the pass ends with
//     that answer as the result;
//   - SC_NeedMoreTime, and every other answer unless `otherAnswersMoveOn`:
//     the composite stays on the child;
//   - SC_InvalidHandle terminates the whole composite when
//     `invalidHandleTerminates`;
//   - with `terminateMeansSuccess`, a terminate that arrives while a child
//     runs makes that tick a success (the owner switched behaviour under
//     it); the flag is cleared at the start of every run, so a terminate from
//     an earlier tick never turns the next child's failure into a success.
// The position goes back to the first child when a pass ends and at every
// terminate. An empty composite answers `emptyResult`.
//
// The overrides are left out of the class records: scripts reach them
// through BTTask's, which dispatch to these.
template <class Rule>
class BTSerialComposite : public BTTask {
public:
    //! \cond
    StatusCode run() override;
    void terminate() override;
    //! \endcond

protected:
    BTSerialComposite() = default;
    ~BTSerialComposite() override = default;
};

struct BTSelectorRule {
    static constexpr StatusCode endsPass = SC_Success;
    static constexpr StatusCode movesOn = SC_Failure;
    static constexpr StatusCode emptyResult = SC_Undefined;
    static constexpr bool otherAnswersMoveOn = false;
    static constexpr bool invalidHandleTerminates = false;
    static constexpr bool terminateMeansSuccess = false;
};

struct BTSequenceRule {
    static constexpr StatusCode endsPass = SC_Failure;
    static constexpr StatusCode movesOn = SC_Success;
    static constexpr StatusCode emptyResult = SC_Failure;
    static constexpr bool otherAnswersMoveOn = true;
    static constexpr bool invalidHandleTerminates = true;
    static constexpr bool terminateMeansSuccess = true;
};

extern template class BTSerialComposite<BTSelectorRule>;
extern template class BTSerialComposite<BTSequenceRule>;
