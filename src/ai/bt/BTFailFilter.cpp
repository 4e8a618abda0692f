/*
 * Runs its one child and reports any finished result, success or failure, as SC_Success, so the
 * parent never sees this branch fail.
 */
#include "ai/bt/BTFailFilter.h"

BTFailFilter::BTFailFilter() = default;

BTFailFilter::~BTFailFilter() = default;

StatusCode BTFailFilter::run() {
    StatusCode early = SC_Undefined;
    BTTask* child = resolveChild(early);
    if (!child)
        return early;
    StatusCode s = runChild(*child);
    switch (s) {
        case SC_Success:
        case SC_Failure:
            return SC_Success;
        case SC_NeedMoreTime:
            return SC_NeedMoreTime;
        // SC_Undefined or SC_InvalidHandle returned by the child's own run lands here and becomes
        // SC_Undefined.
        default:
            return SC_Undefined;
    }
}

ErrorReturn<Handle<BTTask>> BTFailFilter::clone() {
    Handle<BTFailFilter> h;
    BTFailFilter* copy = makeNode(h);
    return cloneResult(copy, copy && cloneChildInto(*copy));
}
