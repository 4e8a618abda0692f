/*
 * Reports which engine work is on the stack; the cremation flag is read from the shared
 * CremationState and the other flags from EngineActivity's own statics.
 */
#include "core/object/EngineActivity.h"

#include "core/object/CremationState.h"

bool EngineActivity::isCremationRunning() noexcept {
    return CremationState::instance().isRunning();
}

// A cremation is checked first, so a cremation inside a frame is reported as a cremation.
const char* EngineActivity::busyWith() noexcept {
    if (isCremationRunning())
        return "a cremation";
    if (levelLoadRunning)
        return "a level load";
    if (frameRunning)
        return "a frame";
    if (scriptDepth > 0)
        return "a script";
    return nullptr;
}
