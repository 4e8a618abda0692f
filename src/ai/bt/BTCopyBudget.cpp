#include "ai/bt/BTCopyBudget.h"

#include "ai/bt/BTTask.h"

#include <algorithm>

uint64_t BTCopyBudget::room() const {
    return held_ < BTTask::kMaxCopiedNodes ? BTTask::kMaxCopiedNodes - held_ : 0;
}

bool BTCopyBudget::firstReport(const String& what) {
    if (std::find(reported_.begin(), reported_.end(), what) != reported_.end())
        return false;
    reported_.push_back(what);
    return true;
}
