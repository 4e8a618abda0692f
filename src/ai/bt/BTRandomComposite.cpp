/*
 * Runs one child per tick from the shuffled list. A new order is drawn lazily at the start of the
 * run after a pass ends, and Rule decides whether an answer ends, advances or holds the pass.
 */
#include "ai/bt/BTRandomComposite.h"

template <class Rule>
StatusCode BTRandomComposite<Rule>::run() {
    if (shouldReshuffle) {
        shouldReshuffle = false;
        reshuffleChildren();
    }
    if (shuffledChildren.empty())
        return Rule::emptyResult;
    // kNoPosition, or a position left behind by a shorter list, restarts at the first entry.
    if (activeTask < 0 || static_cast<size_t>(activeTask) >= shuffledChildren.size())
        activeTask = 0;
    BTTask* child = resolve(shuffledChildren[activeTask]);
    if (!child)
        return SC_InvalidHandle;
    StatusCode s = runChild(*child);
    if (s == Rule::endsPass) {
        shouldReshuffle = true;
        return s;
    }
    if (s != Rule::movesOn && (s == SC_NeedMoreTime || !Rule::otherAnswersMoveOn))
        return SC_NeedMoreTime;
    // With three entries, a movesOn answer from the third makes activeTask 3, so the pass ends.
    if (static_cast<size_t>(++activeTask) >= shuffledChildren.size()) {
        shouldReshuffle = true;
        return Rule::movesOn;
    }
    return SC_NeedMoreTime;
}

template class BTRandomComposite<BTRandomSelectorRule>;
template class BTRandomComposite<BTRandomSequenceRule>;
