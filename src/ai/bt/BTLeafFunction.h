#pragma once

#include "ai/bt/BTStatus.h"
#include "core/object/Handle.h"

class Entity;
class Object;

// The direct call of a function leaf: most leaves of most trees are action
// leaves that run a plain function of the entity owning the tree, and the
// parent's runChild calls that function itself rather than the leaf's
// virtual run and the action leaf's choice of what to run.
//
// What it caches: on every node, the plain function the node's run would
// call; empty on every node whose run is anything else.
//
// When it stops being current: when an action leaf is given something else
// to run (another function, an action object, a script's callable).
//
// Who must tell it: the action leaf's setters (BTAction::setActionFn sets
// it; setAction and setReflectorPtr clear it). It is not in the class
// records: a copy of a leaf gets it through setActionFn.
//
// What shows that it pays: BM_BTTick100Nodes (bench/ai/bt/BTBench.cpp).
class BTLeafFunction {
public:
    void set(BTActionFn f) noexcept { fn = f; }
    void clear() noexcept { fn = nullptr; }
    explicit operator bool() const noexcept { return fn != nullptr; }
    // The leaf's tick: the function of the entity that owns the tree (the
    // leaf's parent), its status mapped as the leaf's run maps it.
    StatusCode run(const Handle<Object>& owner) const {
        return statusOfAction(fn(unchecked_handle_cast<Entity>(owner)));
    }

private:
    BTActionFn fn = nullptr;
};
