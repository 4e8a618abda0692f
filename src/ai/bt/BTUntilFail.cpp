/*
 * Repeats its child every tick until the child fails, then passes that failure up.
 */
#include "ai/bt/BTUntilFail.h"

BTUntilFail::BTUntilFail() = default;

BTUntilFail::~BTUntilFail() = default;

StatusCode BTUntilFail::run() {
    StatusCode early = SC_Undefined;
    BTTask* child = resolveChild(early);
    if (!child)
        return early;
    // Success counts as not done yet, so only SC_Failure ends this node.
    StatusCode s = runChild(*child);
    return s == SC_Failure ? SC_Failure : SC_NeedMoreTime;
}

ErrorReturn<Handle<BTTask>> BTUntilFail::clone() {
    Handle<BTUntilFail> h;
    BTUntilFail* copy = makeNode(h);
    return cloneResult(copy, copy && cloneChildInto(*copy));
}
