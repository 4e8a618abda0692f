#pragma once

#include "core/base/String.h"

#include <cstdint>
#include <vector>

// The nodes that one running copy of a tree holds: the copy that the tree
// library handed out, every tree that its subtree lookups (and theirs) have
// fetched since, and every node added to it with BTLib::BTAddChild. All the
// nodes of the copy share one budget, so a tree registered only after the
// copy was made, or a lookup added to the copy while it runs, still counts
// against the copy's node limit when a lookup finally fetches its tree,
// instead of being measured alone by each lookup.
//
// It also remembers what it has reported, so that a lookup refused in a
// running copy is reported once for that copy, not once per lookup or tick.
class BTCopyBudget {
public:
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
