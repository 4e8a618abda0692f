/*
 * Gives the single-child decorators their shared child handling: one child slot, termination
 * passed down to that child, and the early status each decorator's run returns.
 */
#include "ai/bt/BTDecorator.h"

BTDecorator::BTDecorator() = default;

BTDecorator::~BTDecorator() = default;

bool BTDecorator::takeChild(const Handle<BTTask>& child) {
    if (!children.empty())
        return false;
    children.push_back(child);
    return true;
}

void BTDecorator::terminate() {
    if (BTTask* child = firstChild())
        terminateChild(*child);
}

BTTask* BTDecorator::resolveChild(StatusCode& early) const {
    if (children.empty()) {
        early = SC_Undefined;
        return nullptr;
    }
    BTTask* child = resolve(children.front());
    // An empty list is tested first, so a childless decorator answers SC_Undefined, never
    // SC_InvalidHandle.
    if (!child)
        early = SC_InvalidHandle;
    return child;
}
