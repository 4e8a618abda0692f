/*
 * Runs the child at the position once per tick and uses Rule to turn its answer into a result, a
 * new position or a full terminate.
 */
#include "ai/bt/BTSerialComposite.h"

template <class Rule>
StatusCode BTSerialComposite<Rule>::run() {
    if (children.empty())
        return Rule::emptyResult;
    // An out-of-range position, such as kNoPosition, restarts at the first child.
    if (activeTask < 0 || static_cast<size_t>(activeTask) >= children.size())
        activeTask = 0;
    // Only a terminate that arrives during this child's run counts.
    if constexpr (Rule::terminateMeansSuccess)
        terminated = false;
    BTTask* child = resolve(children[activeTask]);
    if (!child)
        return SC_InvalidHandle;
    StatusCode s = runChild(*child);
    if constexpr (Rule::terminateMeansSuccess) {
        if (terminated) {
            terminated = false;
            return SC_Success;
        }
    }
    if (s == Rule::endsPass) {
        activeTask = 0;
        return s;
    }
    if (Rule::invalidHandleTerminates && s == SC_InvalidHandle) {
        // This call terminates every child and sets the position back to the first child.
        terminate();
        return s;
    }
    if (s != Rule::movesOn && (s == SC_NeedMoreTime || !Rule::otherAnswersMoveOn))
        return SC_NeedMoreTime;
    if (static_cast<size_t>(++activeTask) >= children.size()) {
        activeTask = 0;
        return Rule::movesOn;
    }
    return SC_NeedMoreTime;
}

template <class Rule>
void BTSerialComposite<Rule>::terminate() {
    BTTask::terminate();
    // The position is kNoPosition when empty; otherwise the next run starts a fresh pass at the
    // first child.
    activeTask = children.empty() ? kNoPosition : 0;
}

template class BTSerialComposite<BTSelectorRule>;
template class BTSerialComposite<BTSequenceRule>;
