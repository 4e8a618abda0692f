#pragma once

#include "ai/bt/BTTask.h"
#include "core/base/String.h"

typedef String BTType;

// Stands for a named tree of the tree library: at its first run it fetches
// a private copy of that tree, binds it to its own entity and from then on
// runs it as its child. A name the library does not hold yet fails the run
// and is tried again at the next, so a tree added late is found.
//
// A lookup fetches into the running tree that holds it: the copy that the
// tree library handed out, or the tree it was added to (BTTask::addChild),
// whose BTCopyBudget it shares, so that the copy limits of BTTask hold for
// that whole tree with everything its lookups fetch, however late the fetched
// trees were registered or the lookups added. A lookup outside any such tree
// (built by hand and run as it is) counts as a tree of its own.
//
// A subtree that names itself, directly or through other trees, is refused
// (SC_Failure) instead of fetching copies without end; so is a tree that
// would take the running tree past the copy limits. Either refusal is for
// good (the lookups around it and the nodes held never change) and is
// reported once per running tree and name: asking again would only report
// it again every tick.
class BTSubtreeLookup : public BTTask {
    ENABLE_REFLECTOR_AND_DC(BTSubtreeLookup)
public:
    StatusCode run() override;
    // The copy keeps the name and fetches its own tree at its first run.
    ErrorReturn<Handle<BTTask>> clone() override;
    // Terminates the fetched tree; sets no flag.
    void terminate() override;
    // The name of the tree to fetch; matters only before the first fetch.
    void setBehvaior(BTType behavior);

    BTType getSubtreeType() const { return subtreeType; }

protected:
    BTSubtreeLookup();
    ~BTSubtreeLookup() override;

private:
    BTType subtreeType;
    // The fetch was refused for good; running state, not copied.
    bool fetchRefused = false;
};
