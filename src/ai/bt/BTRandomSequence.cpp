/*
 * Copies the random sequence with copies of its children; a failed child copy deletes the partial
 * copy.
 */
#include "ai/bt/BTRandomSequence.h"

BTRandomSequence::BTRandomSequence() = default;

BTRandomSequence::~BTRandomSequence() = default;

ErrorReturn<Handle<BTTask>> BTRandomSequence::clone() {
    Handle<BTRandomSequence> h;
    BTRandomSequence* copy = makeNode(h);
    return cloneResult(copy, copy && cloneChildrenInto(*copy));
}
