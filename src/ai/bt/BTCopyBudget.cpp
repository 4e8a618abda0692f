#include "ai/bt/BTCopyBudget.h"

#include "ai/bt/BTTask.h"

#include <algorithm>
#include <unordered_map>

namespace {
// The budgets of the nodes of running trees (see the class comment). Never
// destroyed: nodes may die after the program's static objects have.
std::unordered_map<const BTTask*, std::shared_ptr<BTCopyBudget>>& budgetsOfNodes() {
    static auto* budgets = new std::unordered_map<const BTTask*, std::shared_ptr<BTCopyBudget>>();
    return *budgets;
}
}  // namespace

std::shared_ptr<BTCopyBudget> BTCopyBudget::ofNode(const BTTask* node) {
    auto it = budgetsOfNodes().find(node);
    return it == budgetsOfNodes().end() ? nullptr : it->second;
}

void BTCopyBudget::setOfNode(const BTTask* node, std::shared_ptr<BTCopyBudget> budget) {
    if (budget)
        budgetsOfNodes()[node] = std::move(budget);
    else
        budgetsOfNodes().erase(node);
}

uint64_t BTCopyBudget::room() const {
    return held_ < BTTask::kMaxCopiedNodes ? BTTask::kMaxCopiedNodes - held_ : 0;
}

bool BTCopyBudget::firstReport(const String& what) {
    if (std::find(reported_.begin(), reported_.end(), what) != reported_.end())
        return false;
    reported_.push_back(what);
    return true;
}
