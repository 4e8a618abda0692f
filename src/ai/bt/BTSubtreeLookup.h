#pragma once

#include "ai/bt/BTTask.h"
#include "core/base/String.h"

typedef String BTType;

// Stands for a named tree of the tree library: at its first run it fetches
// a private copy of that tree, binds it to its own entity and from then on
// runs it as its child. A name the library does not hold yet fails the run
// and is tried again at the next, so a tree added late is found.
//
// A subtree that names itself, directly or through other trees, is refused
// (reported, SC_Failure) instead of fetching copies without end. A tree that
// the library refuses to copy (past the copy limits of BTTask, counting what
// its own lookups fetch) is reported once and fails every run: asking again
// would only report it again every tick.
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
    // The library refused to copy the tree; running state, not copied.
    bool fetchRefused = false;
};
