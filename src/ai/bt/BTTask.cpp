#include "ai/bt/BTTask.h"

#include "core/base/Assertions.h"
#include "core/base/Check.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/time/TimeKeeper.h"

#include <unordered_map>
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

BTTask::BTTask() : terminated(false), activeTask(kNoPosition), leafFunction(nullptr) {}

BTTask::~BTTask() = default;

Handle<BTTask> BTTask::addChild(Handle<BTTask> child) {
    children.push_back(child);
    activeTask = 0;
    return child;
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
    TimeKeeper* master = level->getTimer("master"_s);
    if (!master)
        return false;
    seconds = master->getFrameTimeSeconds();
    return true;
}

BTTask* BTTask::resolveAndRemember(const Handle<BTTask>& h, const Object* obj) noexcept {
    BTTask* task = h.lookup().get();
    ResolvedNode& entry = resolvedNodes[h.getId() & (kResolvedSlots - 1)];
    entry.id = h.getId();
    entry.obj = obj;
    entry.task = task;
    return task;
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

// Copy sizes below `node` by id; a node whose size is being worked out (on
// the current path) is in `open`.
uint64_t countCopied(const BTTask& node, uint64_t limit, int32_t depth, std::unordered_map<uint32_t, uint64_t>& done,
                     std::unordered_set<uint32_t>& open) {
    const uint32_t id = node.getHandle().getId();
    if (auto it = done.find(id); it != done.end())
        return it->second;
    if (depth > BTTask::kMaxTreeDepth || !open.insert(id).second)
        return limit + 1;  // too deep, or a cycle: without end
    uint64_t total = 1;
    for (const Handle<BTTask>& h : node.getChildren()) {
        const BTTask* child = h.lookup().get();
        if (child)
            total += countCopied(*child, limit, depth + 1, done, open);
        if (total > limit) {
            total = limit + 1;
            break;
        }
    }
    open.erase(id);
    done.emplace(id, total);
    return total;
}
}  // namespace

uint64_t BTTask::copiedNodeCount(uint64_t limit) const {
    std::unordered_map<uint32_t, uint64_t> done;
    std::unordered_set<uint32_t> open;
    return countCopied(*this, limit, 0, done, open);
}

bool BTTask::cloneChildrenInto(BTTask& copy) const {
    if (cloneNesting == 0)
        KV_CHECK_LOG(copiedNodeCount(kMaxCopiedNodes) <= kMaxCopiedNodes, Logger_::I_ERROR, false,
                     "Behaviour tree %s cannot be copied: the copy would hold more than %u nodes (a node listed "
                     "under several parents is copied once for each place, and a cycle never ends).",
                     toString(), unsigned(kMaxCopiedNodes));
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
