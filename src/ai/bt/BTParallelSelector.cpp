/*
 * Copies the parallel selector with copies of its children; if any child cannot be copied, the
 * partial copy is deleted.
 */
#include "ai/bt/BTParallelSelector.h"

BTParallelSelector::BTParallelSelector() = default;

BTParallelSelector::~BTParallelSelector() = default;

ErrorReturn<Handle<BTTask>> BTParallelSelector::clone() {
    Handle<BTParallelSelector> h;
    BTParallelSelector* copy = makeNode(h);
    return cloneResult(copy, copy && cloneChildrenInto(*copy));
}
