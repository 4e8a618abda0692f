#include "ai/bt/BTRandomSequence.h"

#include "ai/bt/BTShuffle.h"

BTRandomSequence::BTRandomSequence() : shouldReshuffle(true) {}

BTRandomSequence::~BTRandomSequence() = default;

Handle<BTTask> BTRandomSequence::addChild(Handle<BTTask> child) {
    Handle<BTTask> added = BTTask::addChild(child);
    // The common addChild set a position within children; this node's
    // positions are within the shuffled list, which the new child is not in.
    shouldReshuffle = true;
    return added;
}

void BTRandomSequence::reshuffleChildren() {
    shuffledChildren = children;
    bt_detail::shuffleTasks(shuffledChildren);
    activeTask = 0;
}

StatusCode BTRandomSequence::run() {
    if (shouldReshuffle) {
        shouldReshuffle = false;
        reshuffleChildren();
    }
    if (shuffledChildren.empty())
        return SC_Failure;
    if (activeTask < 0 || static_cast<size_t>(activeTask) >= shuffledChildren.size())
        activeTask = 0;
    BTTask* child = resolve(shuffledChildren[activeTask]);
    if (!child)
        return SC_InvalidHandle;
    StatusCode s = runChild(*child);
    switch (s) {
        case SC_NeedMoreTime:
            return SC_NeedMoreTime;
        case SC_Failure:
            shouldReshuffle = true;
            return SC_Failure;
        default:
            if (static_cast<size_t>(++activeTask) >= shuffledChildren.size()) {
                shouldReshuffle = true;
                return SC_Success;
            }
            return SC_NeedMoreTime;
    }
}

void BTRandomSequence::terminate() {
    BTTask::terminate();
    shouldReshuffle = true;
}

ErrorReturn<Handle<BTTask>> BTRandomSequence::clone() {
    Handle<BTRandomSequence> h;
    BTRandomSequence* copy = makeNode(h);
    return cloneResult(copy, copy && cloneChildrenInto(*copy));
}
