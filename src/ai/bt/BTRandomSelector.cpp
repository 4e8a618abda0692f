#include "ai/bt/BTRandomSelector.h"

#include "ai/bt/BTShuffle.h"

BTRandomSelector::BTRandomSelector() : shouldReshuffle(true) {}

BTRandomSelector::~BTRandomSelector() = default;

Handle<BTTask> BTRandomSelector::addChild(Handle<BTTask> child) {
    Handle<BTTask> added = BTTask::addChild(child);
    // The common addChild set a position within children; this node's
    // positions are within the shuffled list, which the new child is not in.
    shouldReshuffle = true;
    return added;
}

void BTRandomSelector::reshuffleChildren() {
    shuffledChildren = children;
    bt_detail::shuffleTasks(shuffledChildren);
    activeTask = 0;
}

StatusCode BTRandomSelector::run() {
    if (shouldReshuffle) {
        shouldReshuffle = false;
        reshuffleChildren();
    }
    if (shuffledChildren.empty())
        return SC_Undefined;
    if (activeTask < 0 || static_cast<size_t>(activeTask) >= shuffledChildren.size())
        activeTask = 0;
    BTTask* child = resolve(shuffledChildren[activeTask]);
    if (!child)
        return SC_InvalidHandle;
    StatusCode s = runChild(*child);
    switch (s) {
        case SC_Success:
            shouldReshuffle = true;
            return SC_Success;
        case SC_Failure:
            if (static_cast<size_t>(++activeTask) >= shuffledChildren.size()) {
                shouldReshuffle = true;
                return SC_Failure;
            }
            return SC_NeedMoreTime;
        default:
            return SC_NeedMoreTime;
    }
}

void BTRandomSelector::terminate() {
    BTTask::terminate();
    shouldReshuffle = true;
}

ErrorReturn<Handle<BTTask>> BTRandomSelector::clone() {
    Handle<BTRandomSelector> h;
    BTRandomSelector* copy = makeNode(h);
    return cloneResult(copy, copy && cloneChildrenInto(*copy));
}
