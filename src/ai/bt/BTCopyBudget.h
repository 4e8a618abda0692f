#pragma once

#include "core/base/String.h"

#include <cstdint>
#include <memory>
#include <vector>

class BTTask;

// The nodes that one running copy of a tree holds: the copy that the tree
// library handed out, every tree that its subtree lookups (and theirs) have
// fetched since, and every node added to it (BTTask::addChild). All the
// nodes of the copy share one budget, so a tree registered only after the
// copy was made, or a lookup added to the copy while it runs, still counts
// against the copy's node limit when a lookup finally fetches its tree,
// instead of being measured alone by each lookup.
//
// It also remembers what it has reported, so that a lookup refused in a
// running copy is reported once for that copy, not once per lookup or tick.
//
// The nodes do not hold their budget: a tick reads every node, and a budget
// is wanted only when the tree grows (a fetch, an added child), so the
// budgets of the nodes of running trees are kept here, by node.
class BTCopyBudget {
public:
    // The budget of `node`; null when it belongs to no running tree.
    static std::shared_ptr<BTCopyBudget> ofNode(const BTTask* node);
    // Makes `budget` that of `node` (null: none).
    static void setOfNode(const BTTask* node, std::shared_ptr<BTCopyBudget> budget);

    // The nodes held now; only grows (a fetched or added tree stays for the
    // copy's life).
    uint64_t held() const { return held_; }
    // How many more nodes the copy may take on.
    uint64_t room() const;
    void add(uint64_t nodes) { held_ += nodes; }
    // True the first time it is asked about `what` (a refusal and the tree
    // it names), false after.
    bool firstReport(const String& what);

private:
    uint64_t held_ = 0;
    std::vector<String> reported_;
};
