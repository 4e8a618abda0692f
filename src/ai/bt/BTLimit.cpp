/*
 * Counts runs of its one child and, once runLimit is reached, refuses one tick with SC_Failure and
 * resets the count.
 */
#include "ai/bt/BTLimit.h"

BTLimit::BTLimit() : runLimit(5), runSoFar(0) {}

BTLimit::~BTLimit() = default;

StatusCode BTLimit::run() {
    if (children.empty())
        return SC_Undefined;
    // With runLimit 5, runs one to five reach the child, and the sixth returns SC_Failure and sets
    // runSoFar back to 0.
    if (runSoFar >= runLimit) {
        runSoFar = 0;
        return SC_Failure;
    }
    ++runSoFar;
    StatusCode early = SC_Undefined;
    BTTask* child = resolveChild(early);
    if (!child)
        return early;
    return runChild(*child);
}

void BTLimit::terminate() {
    runSoFar = 0;
    BTDecorator::terminate();
}

ErrorReturn<Handle<BTTask>> BTLimit::clone() {
    Handle<BTLimit> h;
    BTLimit* copy = makeNode(h);
    return cloneResult(copy, copy && cloneChildInto(*copy));
}
