#include "ai/bt/BTSelector.h"

BTSelector::BTSelector() = default;

BTSelector::~BTSelector() = default;

StatusCode BTSelector::run() {
    if (children.empty())
        return SC_Undefined;
    if (activeTask < 0 || static_cast<size_t>(activeTask) >= children.size())
        activeTask = 0;
    BTTask* child = resolve(children[activeTask]);
    if (!child)
        return SC_InvalidHandle;
    StatusCode s = runChild(*child);
    switch (s) {
        case SC_Success:
            activeTask = 0;
            return SC_Success;
        case SC_Failure:
            if (static_cast<size_t>(++activeTask) >= children.size()) {
                activeTask = 0;
                return SC_Failure;
            }
            return SC_NeedMoreTime;
        default:
            return SC_NeedMoreTime;
    }
}

void BTSelector::terminate() {
    BTTask::terminate();
    activeTask = children.empty() ? noPosition : 0;
}

ErrorReturn<Handle<BTTask>> BTSelector::clone() {
    Handle<BTSelector> h;
    BTSelector* copy = makeNode(h);
    return cloneResult(copy, copy && cloneChildrenInto(*copy));
}
