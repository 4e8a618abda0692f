/*
 * Wraps one child and lets setResult force the next run's outcome: that run returns the pending
 * result once and terminates the child, and later runs reach the child again.
 */
#include "ai/bt/BTInterrupter.h"

BTInterrupter::BTInterrupter() : interruptResult(SC_Undefined) {}

BTInterrupter::~BTInterrupter() = default;

StatusCode BTInterrupter::run() {
    // Tested before the pending result, so a childless interrupter never reports one.
    if (children.empty())
        return SC_Undefined;
    if (interruptResult != SC_Undefined) {
        StatusCode result = interruptResult;
        // terminate clears interruptResult, so the value is copied out first; the next run then
        // runs the child again.
        terminate();
        return result;
    }
    StatusCode early = SC_Undefined;
    BTTask* child = resolveChild(early);
    if (!child)
        return early;
    return runChild(*child);
}

void BTInterrupter::setResult(StatusCode desiredResult) {
    interruptResult = desiredResult;
}

void BTInterrupter::terminate() {
    interruptResult = SC_Undefined;
    BTDecorator::terminate();
}

ErrorReturn<Handle<BTTask>> BTInterrupter::clone() {
    Handle<BTInterrupter> h;
    BTInterrupter* copy = makeNode(h);
    return cloneResult(copy, copy && cloneChildInto(*copy));
}
