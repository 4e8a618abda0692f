#include "ai/bt/BTRandomState.h"

#include "ai/bt/BTShuffle.h"

BTRandomState::BTRandomState() : shouldReshuffle(true) {}

BTRandomState::~BTRandomState() = default;

bool BTRandomState::takeChild(const Handle<BTTask>& child) {
    BTTask::takeChild(child);
    // The common way set a position within children; this node's positions
    // are within the shuffled list, which the new child is not in.
    shouldReshuffle = true;
    return true;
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
