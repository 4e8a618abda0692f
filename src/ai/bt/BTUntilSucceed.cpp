/*
 * Repeats its child every tick until the child succeeds, then passes that success up.
 */
#include "ai/bt/BTUntilSucceed.h"

BTUntilSucceed::BTUntilSucceed() = default;

BTUntilSucceed::~BTUntilSucceed() = default;

StatusCode BTUntilSucceed::run() {
    StatusCode early = SC_Undefined;
    BTTask* child = resolveChild(early);
    if (!child)
        return early;
    StatusCode s = runChild(*child);
    // A failure, or any other status, keeps the node running with SC_NeedMoreTime.
    return s == SC_Success ? SC_Success : SC_NeedMoreTime;
}

ErrorReturn<Handle<BTTask>> BTUntilSucceed::clone() {
    Handle<BTUntilSucceed> h;
    BTUntilSucceed* copy = makeNode(h);
    return cloneResult(copy, copy && cloneChildInto(*copy));
}
