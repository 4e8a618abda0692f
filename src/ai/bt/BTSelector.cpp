/*
 * Copies the selector and its children; a failed child copy deletes the partial copy.
 */
#include "ai/bt/BTSelector.h"

BTSelector::BTSelector() = default;

BTSelector::~BTSelector() = default;

ErrorReturn<Handle<BTTask>> BTSelector::clone() {
    Handle<BTSelector> h;
    BTSelector* copy = makeNode(h);
    return cloneResult(copy, copy && cloneChildrenInto(*copy));
}
