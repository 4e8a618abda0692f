#include "ai/bt/BTTask.h"

#include "ai/bt/BTCopyBudget.h"
#include "ai/bt/BTLib.h"
#include "ai/bt/BTSubtreeLookup.h"
#include "core/base/Assertions.h"
#include "core/base/Check.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/system/SystemSystem.h"
#include "core/time/TimeKeeper.h"

#include <algorithm>
#include <unordered_set>

AllocationCategory btAllocationCategory;

bool BTDepthGuard::refuse() {
    if (walkRefused)
        return true;
    walkRefused = true;
    KV_ERROR(
        "Behaviour tree nested too deeply (a cycle in its child lists, or a subtree that names itself); "
        "the branch is refused.");
    return true;
}

BTTask::BTTask() : terminated(false), activeTask(kNoPosition) {}

BTTask::~BTTask() {
    if (inRunningTree)
        BTCopyBudget::setOfNode(this, nullptr);
}

Handle<BTTask> BTTask::addChild(Handle<BTTask> child) {
    if (inRunningTree) [[unlikely]]
        return addToRunningTree(child);
    takeChild(child);
    return child;
}

bool BTTask::takeChild(const Handle<BTTask>& child) {
    children.push_back(child);
    activeTask = 0;
    return true;
}

void BTTask::terminateChild(BTTask& child) {
    BTDepthGuard guard;
    if (!guard.exceeded())
        child.terminate();
}

void BTTask::setTreeParentOfChild(BTTask& child, const Handle<Entity>& baseEntity) {
    BTDepthGuard guard;
    if (!guard.exceeded())
        child.setTreeParent(baseEntity);
}

void BTTask::terminate() {
    terminated = true;
    for (const Handle<BTTask>& h : children)
        if (BTTask* child = h.lookup().get())
            terminateChild(*child);
}

void BTTask::setTreeParent(Handle<Entity> baseEntity) {
    setParent(unchecked_handle_cast<Object>(baseEntity));
    for (const Handle<BTTask>& h : children)
        if (BTTask* child = h.lookup().get())
            setTreeParentOfChild(*child, baseEntity);
}

void BTTask::DeleteTree() {
    // Each node once per walk: a node listed twice, or reached again through
    // a cycle, has had its children walked already.
    std::unordered_set<uint32_t> visited;
    std::vector<BTTask*> pending{this};
    while (!pending.empty()) {
        BTTask* node = pending.back();
        pending.pop_back();
        if (!visited.insert(node->getHandle().getId()).second)
            continue;
        // Children first, as the walk is depth first: push them so that the
        // first child is taken next, then murder this node when it is
        // reached. A node that is dying already still has its children
        // walked.
        if (!node->isDying()) {
            node->murder();
            node->murderOwned();
        }
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            if (BTTask* child = it->lookup().get())
                pending.push_back(child);
    }
}

bool BTTask::levelFrameTime(double& seconds) const {
    Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    if (!level)
        return false;
    TimeKeeper* master = level->getMasterTimer();
    if (!master)
        return false;
    seconds = master->getFrameTimeSeconds();
    return true;
}

BTTask* BTTask::firstChild() const {
    if (children.empty())
        return nullptr;
    return resolve(children.front());
}

namespace {
// Nesting of the clone walks, so that the size of a tree is checked once, at
// the node the copy starts from.
int32_t cloneNesting = 0;
struct CloneNesting {
    CloneNesting() { ++cloneNesting; }
    ~CloneNesting() { --cloneNesting; }
    CloneNesting(const CloneNesting&) = delete;
    CloneNesting& operator=(const CloneNesting&) = delete;
};

using CopyRefusal = BTTask::CopyRefusal;

// Walks what a copy of a tree will become once its subtree lookups have
// fetched their trees, one step for every node of that copy, and stops at
// the first limit it passes. So the walk costs at most `limit` + 1 steps,
// however many times the tree lists its nodes, and whatever the lookups
// would fetch.
//
// A tree as it stands (`fetches` false) is walked through the child lists
// alone: a lookup that has fetched its tree holds it as its child, and one
// that has not counts as one node (its fetch is measured when it comes).
class CopyMeasure {
public:
    CopyMeasure(uint64_t limit, const BTLib* lib, const std::vector<String>& lookupsAround, bool fetches = true)
        : limit(limit), lib(lib), fetches(fetches), lookupsOnPath(lookupsAround) {}

    void walk(const BTTask& node, int32_t depth) {
        if (refusal != CopyRefusal::None)
            return;
        if (depth > BTTask::kMaxTreeDepth)
            return refuse(CopyRefusal::TooDeep);
        const uint32_t id = node.getHandle().getId();
        // A node met again on its own path within one copy is a cycle; the
        // same template met again through a lookup is a fresh copy.
        if (std::find(path.begin() + copyStart, path.end(), id) != path.end())
            return refuse(CopyRefusal::Cycle);
        if (++count > limit)
            return refuse(CopyRefusal::TooManyNodes);
        if (fetches)
            if (const BTSubtreeLookup* lookup = dynamic_cast<const BTSubtreeLookup*>(&node))
                return walkFetched(*lookup, depth);
        path.push_back(id);
        for (const Handle<BTTask>& h : node.getChildren())
            if (const BTTask* child = h.lookup().get())
                walk(*child, depth + 1);
        path.pop_back();
    }

    // Counts as a cycle meeting `id` anywhere below: the node the walked
    // tree is to be added to.
    void startBelow(uint32_t id) { path.push_back(id); }

    uint64_t count = 0;
    CopyRefusal refusal = CopyRefusal::None;

private:
    void refuse(CopyRefusal why) {
        if (refusal == CopyRefusal::None)
            refusal = why;
    }

    // A copy of a lookup holds no child: at its first run it fetches the
    // tree registered under its name, unless a lookup of that name is
    // running around it (which it refuses), and runs it one level deeper.
    void walkFetched(const BTSubtreeLookup& lookup, int32_t depth) {
        const BTType& name = lookup.getSubtreeType();
        if (std::find(lookupsOnPath.begin(), lookupsOnPath.end(), name) != lookupsOnPath.end())
            return;
        if (!lib)
            lib = getSystemDeref<BTLib>();
        if (!lib)
            return;
        auto it = lib->getBehaviorTrees().find(name);
        const BTTask* fetched = it == lib->getBehaviorTrees().end() ? nullptr : it->second.lookup().get();
        if (!fetched)
            return;  // nothing to fetch yet; the fetch is measured when it comes
        lookupsOnPath.push_back(name);
        const size_t outerStart = copyStart;
        copyStart = path.size();
        walk(*fetched, depth + 1);
        copyStart = outerStart;
        lookupsOnPath.pop_back();
    }

    const uint64_t limit;
    const BTLib* lib;
    const bool fetches;
    std::vector<uint32_t> path;  // the nodes from the root to the one walked
    size_t copyStart = 0;        // where the innermost fetched copy starts in `path`
    std::vector<BTType> lookupsOnPath;
};

CopyMeasure measureCopyOf(const BTTask& root, uint64_t limit, int32_t depth, const std::vector<String>& lookupsAround,
                          const BTLib* lib) {
    CopyMeasure measure(limit, lib, lookupsAround);
    measure.walk(root, depth);
    return measure;
}

}  // namespace

uint64_t BTTask::copiedNodeCount(uint64_t limit) const {
    const CopyMeasure measure = measureCopyOf(*this, limit, 0, {}, nullptr);
    return measure.refusal == CopyRefusal::None ? measure.count : limit + 1;
}

BTTask::CopyRefusal BTTask::measureCopy(uint64_t room, int32_t depth, const std::vector<String>& lookupsAround,
                                        const BTLib* lib) const {
    return measureCopyOf(*this, room, depth, lookupsAround, lib).refusal;
}

String BTTask::copyRefusalReason(CopyRefusal why, const RunningTreePlace* into) {
    switch (why) {
        case CopyRefusal::None:
            return String();
        case CopyRefusal::TooManyNodes:
            if (into && into->added)
                return formatText(
                    "the running tree would then hold more than %u nodes (it holds %llu already), counting a node "
                    "once for each place it is listed.",
                    unsigned(kMaxCopiedNodes), static_cast<unsigned long long>(into->held));
            if (into)
                return formatText(
                    "the running tree would then hold more than %u nodes (it holds %llu already), counting the "
                    "trees the copy's own subtree lookups fetch.",
                    unsigned(kMaxCopiedNodes), static_cast<unsigned long long>(into->held));
            return formatText(
                "the copy would hold more than %u nodes, counting the trees its subtree lookups fetch "
                "(a node listed under several parents is copied once for each place).",
                unsigned(kMaxCopiedNodes));
        case CopyRefusal::TooDeep:
            if (into && into->added)
                return formatText("it nests deeper than %d levels.", int(kMaxTreeDepth));
            if (into)
                return formatText(
                    "its root would run %d levels below the running tree's root, so that tree would then nest "
                    "deeper than %d levels, counting the trees the copy's own subtree lookups fetch.",
                    int(into->depth), int(kMaxTreeDepth));
            return formatText("it nests deeper than %d levels, counting the trees its subtree lookups fetch.",
                              int(kMaxTreeDepth));
        case CopyRefusal::Cycle:
            if (into && into->added)
                return "the running tree's child lists would then form a cycle, which would never end."_s;
            break;
    }
    return "its child lists form a cycle, which would never end."_s;
}

bool BTTask::copyWithinLimits(const String& treeName, const BTLib* lib) const {
    const CopyRefusal refusal = measureCopy(kMaxCopiedNodes, 0, {}, lib);
    if (refusal == CopyRefusal::None)
        return true;
    KV_LOG(Logger_::I_ERROR,
           formatText("Behaviour tree %s cannot be copied: %s", treeName, copyRefusalReason(refusal, nullptr)));
    return false;
}

std::shared_ptr<BTCopyBudget> BTTask::getCopyBudget() const {
    return inRunningTree ? BTCopyBudget::ofNode(this) : nullptr;
}

uint64_t BTTask::joinCopyBudget(const std::shared_ptr<BTCopyBudget>& budget) {
    // Each node once: a node listed twice, or reached again through a
    // cycle, is one node.
    std::unordered_set<uint32_t> visited;
    std::vector<BTTask*> pending{this};
    uint64_t nodes = 0;
    while (!pending.empty()) {
        BTTask* node = pending.back();
        pending.pop_back();
        if (!visited.insert(node->getHandle().getId()).second)
            continue;
        ++nodes;
        node->inRunningTree = true;
        BTCopyBudget::setOfNode(node, budget);
        for (const Handle<BTTask>& h : node->children)
            if (BTTask* child = h.lookup().get())
                pending.push_back(child);
    }
    return nodes;
}

Handle<BTTask> BTTask::addToRunningTree(const Handle<BTTask>& child) {
    const std::shared_ptr<BTCopyBudget> budget = BTCopyBudget::ofNode(this);
    BTTask* joining = child.lookup().get();
    if (!budget || !joining) {
        // A child that does not resolve brings nothing to count.
        takeChild(child);
        return child;
    }
    // Measured as the tick will run it, before it is taken: each place a
    // node is listed is a node to run, and a child that holds this node
    // would run itself without end.
    CopyMeasure measure(budget->room(), nullptr, {}, false);
    measure.startBelow(getHandle().getId());
    measure.walk(*joining, 0);
    if (measure.refusal != CopyRefusal::None) {
        const RunningTreePlace place{budget->held(), 0, true};
        if (budget->firstReport(formatText("added: %d", int(measure.refusal))))
            KV_LOG(Logger_::I_ERROR, formatText("Behaviour tree node %s cannot be added to a running tree: %s",
                                                joining->toString(), copyRefusalReason(measure.refusal, &place)));
        return Handle<BTTask>();
    }
    if (takeChild(child)) {
        joining->joinCopyBudget(budget);
        budget->add(measure.count);
    }
    return child;
}

ErrorReturn<Handle<BTTask>> BTTask::cloneMeasured() {
    CloneNesting nesting;
    return clone();
}

bool BTTask::cloneChildrenInto(BTTask& copy) const {
    if (cloneNesting == 0 && !copyWithinLimits(toString(), nullptr))
        return false;
    CloneNesting nesting;
    for (const Handle<BTTask>& h : children) {
        BTTask* child = h.lookup().get();
        if (!child)
            return false;
        ErrorReturn<Handle<BTTask>> childCopy(Handle<BTTask>(), ErrorCode::BT_FAILURE);
        {
            BTDepthGuard guard;
            if (guard.exceeded())
                return false;
            childCopy = child->clone();
        }
        if (!childCopy.code.succeeded())
            return false;
        copy.addChild(childCopy.value);
    }
    return true;
}

ErrorReturn<Handle<BTTask>> BTTask::cloneResult(BTTask* copy, bool ok) {
    if (!copy)
        return ErrorReturn<Handle<BTTask>>(Handle<BTTask>(), ErrorCode::BT_FAILURE);
    if (!ok) {
        copy->DeleteTree();
        return ErrorReturn<Handle<BTTask>>(Handle<BTTask>(), ErrorCode::BT_FAILURE);
    }
    return ErrorReturn<Handle<BTTask>>(copy->getHandle(copy), ErrorCode::SUCCESS);
}
