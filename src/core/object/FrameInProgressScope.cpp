#include "core/object/FrameInProgressScope.h"

FrameInProgressScope::FrameInProgressScope() {
    detail::beginFrameInProgress();
}

FrameInProgressScope::~FrameInProgressScope() {
    detail::endFrameInProgress();
}

bool FrameInProgressScope::isActive() {
    return detail::isFrameInProgress();
}

bool FrameInProgressScope::isCremationRequested() {
    return detail::isCremationRequested();
}
