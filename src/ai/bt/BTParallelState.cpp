#include "ai/bt/BTParallelState.h"

BTParallelState::BTParallelState() : finalResult(SC_Undefined) {}

BTParallelState::~BTParallelState() = default;

bool BTParallelState::takeChild(const Handle<BTTask>& child) {
    // The position is set at the start of every run and moves within it: a
    // child added by one that runs must not send the tick back to the first
    // entry.
    children.push_back(child);
    // The running list is filled with every child only when a pass starts:
    // a child added later would wait for the pass to end, which never comes
    // while the children before it keep running.
    if (!runningChildren.empty())
        runningChildren.push_back(child);
    return true;
}

void BTParallelState::terminate() {
    BTTask::terminate();
    runningChildren.clear();
}
