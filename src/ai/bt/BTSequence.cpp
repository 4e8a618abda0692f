#include "ai/bt/BTSequence.h"

BTSequence::BTSequence() = default;

BTSequence::~BTSequence() = default;

StatusCode BTSequence::run() {
    if (children.empty())
        return SC_Failure;
    if (activeTask < 0 || static_cast<size_t>(activeTask) >= children.size())
        activeTask = 0;
    // Only a terminate that arrives during this child's run counts.
    terminated = false;
    BTTask* child = resolve(children[activeTask]);
    if (!child)
        return SC_InvalidHandle;
    StatusCode s = runChild(*child);
    if (terminated) {
        terminated = false;
        return SC_Success;
    }
    switch (s) {
        case SC_NeedMoreTime:
            return SC_NeedMoreTime;
        case SC_Failure:
            activeTask = 0;
            return SC_Failure;
        case SC_InvalidHandle:
            terminate();
            return SC_InvalidHandle;
        default:
            if (static_cast<size_t>(++activeTask) >= children.size()) {
                activeTask = 0;
                return SC_Success;
            }
            return SC_NeedMoreTime;
    }
}

void BTSequence::terminate() {
    BTTask::terminate();
    activeTask = children.empty() ? noPosition : 0;
}

ErrorReturn<Handle<BTTask>> BTSequence::clone() {
    Handle<BTSequence> h;
    BTSequence* copy = makeNode(h);
    return cloneResult(copy, copy && cloneChildrenInto(*copy));
}
