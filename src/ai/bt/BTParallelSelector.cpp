#include "ai/bt/BTParallelSelector.h"

BTParallelSelector::BTParallelSelector() : finalResult(SC_Undefined) {}

BTParallelSelector::~BTParallelSelector() = default;

void BTParallelSelector::runActiveTask() {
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
        case SC_Success:
            terminate();
            finalResult = SC_Success;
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
    // The remaining entries stay for the next tick; the list is not refilled.
    finalResult = runningChildren.empty() ? SC_Failure : SC_NeedMoreTime;
    activeTask = static_cast<TaskListIt>(runningChildren.size());
}

// Every child of every tick passes through this loop: its steps are
// inlined into it.
[[gnu::flatten]] StatusCode BTParallelSelector::run() {
    if (runningChildren.empty())
        runningChildren = children;
    finalResult = SC_Undefined;
    activeTask = 0;
    while (activeTask >= 0 && static_cast<size_t>(activeTask) < runningChildren.size()) {
        runActiveTask();
        if (finalResult != SC_Undefined)
            return finalResult;
    }
    return finalResult;
}

void BTParallelSelector::terminate() {
    BTTask::terminate();
    runningChildren.clear();
}

ErrorReturn<Handle<BTTask>> BTParallelSelector::clone() {
    Handle<BTParallelSelector> h;
    BTParallelSelector* copy = makeNode(h);
    return cloneResult(copy, copy && cloneChildrenInto(*copy));
}
