/*
 * Copies the parallel sequence with copies of its children; if any child cannot be copied, the
 * partial copy is deleted.
 */
#include "ai/bt/BTParallelSequence.h"

BTParallelSequence::BTParallelSequence() = default;

BTParallelSequence::~BTParallelSequence() = default;

ErrorReturn<Handle<BTTask>> BTParallelSequence::clone() {
    Handle<BTParallelSequence> h;
    BTParallelSequence* copy = makeNode(h);
    return cloneResult(copy, copy && cloneChildrenInto(*copy));
}
