/*
 * Copies the random selector with copies of its children; a failed child copy deletes the partial
 * copy.
 */
#include "ai/bt/BTRandomSelector.h"

BTRandomSelector::BTRandomSelector() = default;

BTRandomSelector::~BTRandomSelector() = default;

ErrorReturn<Handle<BTTask>> BTRandomSelector::clone() {
    Handle<BTRandomSelector> h;
    BTRandomSelector* copy = makeNode(h);
    return cloneResult(copy, copy && cloneChildrenInto(*copy));
}
