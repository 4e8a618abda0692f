/*
 * Holds its child back until the level's accumulated frame time passes waitTime, then runs the
 * child every tick.
 */
#include "ai/bt/BTWaitTimer.h"

BTWaitTimer::BTWaitTimer() : timer(-1.0), waitTime(0.0) {}

BTWaitTimer::~BTWaitTimer() = default;

StatusCode BTWaitTimer::run() {
    StatusCode early = SC_Undefined;
    BTTask* child = resolveChild(early);
    if (!child)
        return early;
    double frameTime = 0.0;
    if (!levelFrameTime(frameTime))
        return SC_InvalidHandle;
    // Counting from -1 s with waitTime 2 and 0.5 s frames, the child first runs on the seventh
    // tick, when the timer reaches 2.5.
    timer += frameTime;
    if (timer <= waitTime)
        return SC_NeedMoreTime;
    return runChild(*child) == SC_Failure ? SC_Failure : SC_NeedMoreTime;
}

void BTWaitTimer::setWaitTimer(double time) {
    waitTime = time;
}

ErrorReturn<Handle<BTTask>> BTWaitTimer::clone() {
    Handle<BTWaitTimer> h;
    BTWaitTimer* copy = makeNode(h);
    // Only the delay is copied, so the copy counts from -1 s again.
    if (copy)
        copy->setWaitTimer(waitTime);
    return cloneResult(copy, copy && cloneChildInto(*copy));
}
