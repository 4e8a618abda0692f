/*
 * Runs the children of a parallel selector or sequence within one tick. run refills the working
 * list from children when it is empty, then calls step at each position until a step sets a
 * result. step runs one child, then moves past it if it is still running, ends everything on
 * Rule::endsAll, or removes it once finished. runningChildren and activeTask are shared state that
 * a child's run may change, so step checks them again after each call.
 */
#include "ai/bt/BTParallelComposite.h"

template <class Rule>
void BTParallelComposite<Rule>::runActiveTask() {
    step();
}

template <class Rule>
void BTParallelComposite<Rule>::step() {
    if (activeTask < 0 || static_cast<size_t>(activeTask) >= runningChildren.size()) {
        finalResult = SC_Undefined;
        return;
    }
    BTTask* child = resolve(runningChildren[activeTask]);
    if (!child) {
        finalResult = SC_InvalidHandle;
        return;
    }
    StatusCode s = runChild(*child);
    if (runningChildren.empty()) {
        // The child's run terminated this composite.
        finalResult = SC_Success;
        return;
    }
    // The child's run may have changed the list under the position.
    if (static_cast<size_t>(activeTask) >= runningChildren.size()) {
        finalResult = SC_Undefined;
        activeTask = static_cast<TaskListIt>(runningChildren.size());
        return;
    }
    if (s == SC_NeedMoreTime) {
        if (static_cast<size_t>(++activeTask) >= runningChildren.size())
            finalResult = SC_NeedMoreTime;
        return;
    }
    if (s == Rule::endsAll) {
        terminate();
        finalResult = s;
        return;
    }
    // Erasing the finished entry shifts the list, so the following entry is looked up again by
    // handle. For example, in [A,B,C], B finishes at position 1: C is remembered, B is erased, and
    // C is found at position 1.
    if (static_cast<size_t>(activeTask) + 1 < runningChildren.size()) {
        Handle<BTTask> following = runningChildren[activeTask + 1];
        runningChildren.erase(runningChildren.begin() + activeTask);
        for (size_t i = 0; i < runningChildren.size(); ++i)
            if (runningChildren[i] == following) {
                activeTask = static_cast<TaskListIt>(i);
                break;
            }
        return;
    }
    runningChildren.erase(runningChildren.begin() + activeTask);
    if (runningChildren.empty()) {
        finalResult = Rule::passResult;
        activeTask = 0;
        return;
    }
    // For example, in [A,B], A is still running and B finishes at the last position: B is removed,
    // and a sequence refills to every child for the next tick while a selector keeps only [A].
    // Setting activeTask to the size ends run's loop.
    if constexpr (Rule::refillsAfterLastEntry)
        runningChildren = children;
    finalResult = SC_NeedMoreTime;
    activeTask = static_cast<TaskListIt>(runningChildren.size());
}

// Every step that sets a result other than SC_Undefined also ends the loop.
template <class Rule>
StatusCode BTParallelComposite<Rule>::run() {
    if (runningChildren.empty())
        runningChildren = children;
    finalResult = SC_Undefined;
    activeTask = 0;
    while (activeTask >= 0 && static_cast<size_t>(activeTask) < runningChildren.size()) {
        step();
        if (finalResult != SC_Undefined)
            return finalResult;
    }
    return finalResult;
}

template class BTParallelComposite<BTParallelSelectorRule>;
template class BTParallelComposite<BTParallelSequenceRule>;
