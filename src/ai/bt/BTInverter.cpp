/*
 * Runs its one child and swaps its finished result, so success becomes SC_Failure and failure
 * becomes SC_Success, while a running child passes through.
 */
#include "ai/bt/BTInverter.h"

BTInverter::BTInverter() = default;

BTInverter::~BTInverter() = default;

StatusCode BTInverter::run() {
    StatusCode early = SC_Undefined;
    BTTask* child = resolveChild(early);
    if (!child)
        return early;
    StatusCode s = runChild(*child);
    switch (s) {
        case SC_Success:
            return SC_Failure;
        case SC_Failure:
            return SC_Success;
        case SC_NeedMoreTime:
            return SC_NeedMoreTime;
        // SC_Undefined or SC_InvalidHandle returned by the child's own run becomes SC_Undefined
        // here.
        default:
            return SC_Undefined;
    }
}

ErrorReturn<Handle<BTTask>> BTInverter::clone() {
    Handle<BTInverter> h;
    BTInverter* copy = makeNode(h);
    return cloneResult(copy, copy && cloneChildInto(*copy));
}
