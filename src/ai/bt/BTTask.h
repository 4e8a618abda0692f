#pragma once

#include "ai/bt/BTLeafFunction.h"
#include "ai/bt/BTNodeResolver.h"
#include "ai/bt/BTStatus.h"
#include "core/base/ErrorCode.h"
#include "core/memory/Allocators.h"
#include "core/object/Handle.h"
#include "core/object/Object.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/IReflectedThing.h"

#include <cstdint>
#include <memory>
#include <vector>

class BTCopyBudget;
class BTLib;
class Entity;

// Every node and action that the behaviour-tree code creates is charged here.
extern AllocationCategory btAllocationCategory;

// The base of every behaviour-tree node. A node is an engine object referred
// to by Handle<BTTask>; its children are handles in the order they were
// added (the same handle may appear twice). The list neither keeps its
// children alive nor destroys them.
//
// One call of run on the root is one tick; a node runs the children it
// chooses within that call and combines their results by its own rule.
//
// Trees come from content and scripts, so they may be malformed: every walk
// over the child lists (run, terminate, setTreeParent, clone, DeleteTree) is
// bounded by a nesting depth, and a tree that nests deeper (a cycle, a
// subtree that names itself) is reported and fails instead of overflowing the
// stack.
class BTTask : public Object {
    ENABLE_REFLECTOR(BTTask)
public:
    typedef std::vector<Handle<BTTask>> TaskList;
    // A position within a task list: an index, or kNoPosition.
    typedef int32_t TaskListIt;
    static constexpr TaskListIt kNoPosition = -1;
    // The deepest nesting any walk over a tree goes to.
    static constexpr int32_t kMaxTreeDepth = 256;
    // The most nodes one copy may hold, counting the trees that its subtree
    // lookups will fetch, and theirs in turn. A copy takes a node once for
    // every place it is listed, so a tree whose nodes list the same child
    // twice (or hold two lookups of the same tree) stands for twice as many
    // nodes at every level; such a tree is refused rather than grown into
    // millions of nodes. A tree registered only after the copy was made is
    // measured when a lookup fetches it, against what the running copy
    // holds by then (see BTSubtreeLookup); so is the depth.
    static constexpr uint64_t kMaxCopiedNodes = 10000;

    // Appends `child` and moves the position back to the first child (as the
    // node's class takes children: a decorator keeps only its first); answers
    // `child`. Nothing about the child is checked, unless this node belongs
    // to a running tree (a copy handed out by the tree library, with what it
    // has fetched and been given since): there the child becomes part of that
    // tree, counted against its node limit as it will run, once for each
    // place a node is listed, and its subtree lookups fetch within the room
    // the tree has left. A child that would take the tree past
    // kMaxCopiedNodes, nest deeper than kMaxTreeDepth or make its child lists
    // a cycle is refused: not added, reported once for that tree, answered
    // with the invalid handle. Every way of adding a child ends here, C++ and
    // scripts alike (BTLib::BTAddChild too).
    Handle<BTTask> addChild(Handle<BTTask> child);
    // One tick of this node.
    virtual StatusCode run() = 0;
    // Sets `terminated` and terminates every child that resolves.
    virtual void terminate();
    // A deep copy with fresh running state, made through the class records;
    // BT_FAILURE with the invalid handle when any part of it cannot be made
    // (nothing of a failed copy is left alive), and when the copy is not
    // within the limits of copyWithinLimits (reported).
    virtual ErrorReturn<Handle<BTTask>> clone() = 0;
    // The number of nodes a copy of this tree comes to once its subtree
    // lookups have fetched the trees now registered under their names: a
    // node listed in several places counts once for each. Anything above
    // `limit`, too deep or a cycle answers limit + 1. Costs at most limit + 1
    // steps.
    uint64_t copiedNodeCount(uint64_t limit) const;
    // True when a copy of this tree, with what its lookups fetch, holds at
    // most kMaxCopiedNodes nodes, nests at most kMaxTreeDepth levels and has
    // no cycle; otherwise reports why, naming the tree `treeName`. `lib` is
    // the tree library the lookups fetch from (null: the running one).
    bool copyWithinLimits(const String& treeName, const BTLib* lib) const;
    //! \cond
    // Why a copy of this tree would be refused, if it would. The copy is
    // measured as it will run: its root `depth` levels below the root of its
    // running tree, inside running subtree lookups of the names
    // `lookupsAround` (which its own lookups of those names refuse rather
    // than fetch), with room for `room` more nodes in that tree. Reports
    // nothing; costs at most room + 1 steps.
    enum class CopyRefusal { None, TooManyNodes, TooDeep, Cycle };
    CopyRefusal measureCopy(uint64_t room, int32_t depth, const std::vector<String>& lookupsAround,
                            const BTLib* lib) const;
    // Where a refused copy was to go: into a running tree that holds `held`
    // nodes, its root `depth` levels below that tree's root; or, `added`,
    // the child refused by addChild, as it stands.
    struct RunningTreePlace {
        uint64_t held;
        int32_t depth;
        bool added = false;
    };
    // Why a copy is refused, in words, to follow "cannot be copied: " (or
    // "cannot be added to a running tree: ") in the report: a copy of its own
    // when `into` is null, else a fetch or a child added into the running
    // tree that `into` describes. Empty for CopyRefusal::None.
    static String copyRefusalReason(CopyRefusal why, const RunningTreePlace* into);
    // clone() for a caller that has measured the copy already: the copy is
    // not measured again.
    ErrorReturn<Handle<BTTask>> cloneMeasured();
    // The node budget of the running tree this node belongs to (see
    // BTCopyBudget); null for a template and for a tree built by hand, whose
    // subtree lookups each make a budget of their own when they first run.
    std::shared_ptr<BTCopyBudget> getCopyBudget() const;
    // Makes this node and every node below it (the trees that its subtree
    // lookups have fetched included) part of the running tree that `budget`
    // counts: from then on their lookups fetch within the room that tree has
    // left, and what is added to them is measured against it. Charges
    // nothing; answers the number of nodes that joined (each once).
    uint64_t joinCopyBudget(const std::shared_ptr<BTCopyBudget>& budget);
    //! \endcond
    // Makes `baseEntity` the object parent of this node and of every node
    // below it.
    virtual void setTreeParent(Handle<Entity> baseEntity);
    // Murders this node and every node below it, children first.
    void DeleteTree();

    bool isTerminated() const { return terminated; }
    const TaskList& getChildren() const { return children; }
    TaskListIt getActiveTask() const { return activeTask; }

protected:
    BTTask();
    ~BTTask() override;

    //! \cond
    // How this node's class takes a child that addChild lets in: appended,
    // and the position moved back to the first child. False when the node
    // does not take it (a decorator that has its child).
    virtual bool takeChild(const Handle<BTTask>& child);
    //! \endcond

    // Runs `child` one level deeper; SC_Failure (reported once per tick) when
    // that would exceed kMaxTreeDepth.
    static inline StatusCode runChild(BTTask& child);
    // terminate(), setTreeParent() on `child` one level deeper; nothing
    // beyond the limit.
    static void terminateChild(BTTask& child);
    static void setTreeParentOfChild(BTTask& child, const Handle<Entity>& baseEntity);
    // The frame time, in seconds, of the "master" timer of the level this
    // node belongs to (its nearest Coordinator ancestor); false when it
    // belongs to none.
    bool levelFrameTime(double& seconds) const;
    // `h` resolved as a node, or null (see BTNodeResolver).
    static BTTask* resolve(const Handle<BTTask>& h) noexcept { return BTNodeResolver::resolve(h); }
    // The first child resolved, or null.
    BTTask* firstChild() const;
    // A new node of the same class as T, with its constructor defaults, or
    // null when it cannot be made.
    template <class T>
    static T* makeNode(Handle<T>& out) {
        out = construct<T>(btAllocationCategory);
        return out.lookup().get();
    }
    // Clones every child in order and adds each clone to `copy`; false (and
    // the clones made so far left for the caller's DeleteTree on `copy`) when
    // a child does not resolve or its clone fails.
    bool cloneChildrenInto(BTTask& copy) const;
    // Finishes a clone: on failure deletes what was built of the copy and
    // answers BT_FAILURE with the invalid handle.
    static ErrorReturn<Handle<BTTask>> cloneResult(BTTask* copy, bool ok);

    // Called by DeleteTree on each node it murders: nodes that own objects
    // outside the child lists (the action of an action leaf) murder them
    // here, so they go in the same cremation.
    virtual void murderOwned() {}

    bool terminated;
    //! \cond
    // This node belongs to a running tree, whose budget BTCopyBudget keeps
    // for it: off the node, as every tick reads the nodes and none of their
    // budgets (in padding the node has anyway).
    bool inRunningTree = false;
    //! \endcond
    TaskList children;
    TaskListIt activeTask;
    // Set only on an action leaf that runs a plain function, which runChild
    // then calls itself (see BTLeafFunction). Not in the class records.
    //! \cond
    BTLeafFunction leafFunction;
    //! \endcond

private:
    // addChild on a node of a running tree.
    Handle<BTTask> addToRunningTree(const Handle<BTTask>& child);
};

// Counts the nesting of the walks over trees (one thread: the main one).
// Once a walk has gone too deep, everything else it would visit is refused
// at once: a cycle through a node that lists the same child twice would
// otherwise take exponential time to refuse level by level.
class BTDepthGuard {
public:
    BTDepthGuard() noexcept {
        if (depth == 0)
            walkRefused = false;
        ++depth;
    }
    ~BTDepthGuard() { --depth; }
    BTDepthGuard(const BTDepthGuard&) = delete;
    BTDepthGuard& operator=(const BTDepthGuard&) = delete;
    // True (with one report per walk) when this level is beyond the limit,
    // or the walk has been refused already.
    bool exceeded() const {
        if (!walkRefused && depth <= BTTask::kMaxTreeDepth)
            return false;
        return refuse();
    }

    static int32_t current() noexcept { return depth; }

private:
    // Marks the walk refused, reporting it the first time; true.
    static bool refuse();

    static inline int32_t depth = 0;
    static inline bool walkRefused = false;
};

inline StatusCode BTTask::runChild(BTTask& child) {
    BTDepthGuard guard;
    if (guard.exceeded())
        return SC_Failure;
    if (child.leafFunction)
        return child.leafFunction.run(child.getParent());
    return child.run();
}
