#include "ai/bt/BTParallelState.h"

BTParallelState::BTParallelState() : finalResult(SC_Undefined) {}

BTParallelState::~BTParallelState() = default;

void BTParallelState::terminate() {
    BTTask::terminate();
    runningChildren.clear();
}
