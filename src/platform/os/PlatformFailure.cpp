#include "platform/os/PlatformFailure.h"

#include <utility>

namespace {
// Per thread, as each thread's calls fail on their own.
thread_local std::string lastReason;
}

bool PlatformFailure::fail(std::string reason) {
    lastReason = std::move(reason);
    return false;
}

const std::string& PlatformFailure::last() {
    return lastReason;
}

void PlatformFailure::clear() {
    lastReason.clear();
}
