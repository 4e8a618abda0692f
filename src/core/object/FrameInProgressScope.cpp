/*
 * Passes each scope's construction and destruction to CremationState's frame counters; endFrame
 * performs a requested cremation once no frame or deferral remains open.
 */
#include "core/object/FrameInProgressScope.h"

#include "core/object/CremationState.h"

FrameInProgressScope::FrameInProgressScope() {
    CremationState::instance().beginFrame();
}

FrameInProgressScope::~FrameInProgressScope() {
    CremationState::instance().endFrame();
}

bool FrameInProgressScope::isActive() {
    return CremationState::instance().isFrameInProgress();
}

bool FrameInProgressScope::isCremationRequested() {
    return CremationState::instance().isRequested();
}
