#include "ai/bt/BTParallelSequence.h"

BTParallelSequence::BTParallelSequence() : finalResult(SC_Undefined) {}

BTParallelSequence::~BTParallelSequence() = default;

void BTParallelSequence::runActiveTask() {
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
    switch (s) {
        case SC_NeedMoreTime:
            if (static_cast<size_t>(++activeTask) >= runningChildren.size())
                finalResult = SC_NeedMoreTime;
            return;
        case SC_Failure:
            terminate();
            finalResult = SC_Failure;
            return;
        default:
            break;
    }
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
        finalResult = SC_Success;
        activeTask = 0;
        return;
    }
    runningChildren = children;
    finalResult = SC_NeedMoreTime;
    activeTask = static_cast<TaskListIt>(runningChildren.size());
}

// Every child of every tick passes through this loop: its steps are
// inlined into it.
[[gnu::flatten]] StatusCode BTParallelSequence::run() {
    if (runningChildren.empty())
        runningChildren = children;
    finalResult = SC_Undefined;
    activeTask = 0;
    while (activeTask >= 0 && static_cast<size_t>(activeTask) < runningChildren.size()) {
        runActiveTask();
        if (finalResult != SC_Undefined && finalResult != SC_NeedMoreTime)
            return finalResult;
    }
    return finalResult;
}

void BTParallelSequence::terminate() {
    BTTask::terminate();
    runningChildren.clear();
}

ErrorReturn<Handle<BTTask>> BTParallelSequence::clone() {
    Handle<BTParallelSequence> h;
    BTParallelSequence* copy = makeNode(h);
    return cloneResult(copy, copy && cloneChildrenInto(*copy));
}
