/*
 * Copies the sequence and its children; a failed child copy deletes the partial copy.
 */
#include "ai/bt/BTSequence.h"

BTSequence::BTSequence() = default;

BTSequence::~BTSequence() = default;

ErrorReturn<Handle<BTTask>> BTSequence::clone() {
    Handle<BTSequence> h;
    BTSequence* copy = makeNode(h);
    return cloneResult(copy, copy && cloneChildrenInto(*copy));
}
