#include "ai/bt/BTRandomState.h"

#include "ai/bt/BTShuffle.h"

BTRandomState::BTRandomState() : shouldReshuffle(true) {}

BTRandomState::~BTRandomState() = default;

Handle<BTTask> BTRandomState::addChild(Handle<BTTask> child) {
    Handle<BTTask> added = BTTask::addChild(child);
    // The common addChild set a position within children; this node's
    // positions are within the shuffled list, which the new child is not in.
    shouldReshuffle = true;
    return added;
}

void BTRandomState::reshuffleChildren() {
    shuffledChildren = children;
    ai_detail::shuffleTasks(shuffledChildren);
    activeTask = 0;
}

void BTRandomState::terminate() {
    BTTask::terminate();
    shouldReshuffle = true;
}
