#include "ai/bt/BTSubtreeLookup.h"

#include "ai/bt/BTLib.h"
#include "core/base/Assertions.h"
#include "core/base/Check.h"
#include "core/level/Entity.h"
#include "core/system/SystemSystem.h"

#include <algorithm>
#include <vector>

namespace {
// The names of the subtrees being run, outermost first: fetching one of
// them again inside itself would never end.
std::vector<BTType> subtreesRunning;

class RunningSubtree {
public:
    explicit RunningSubtree(const BTType& name) { subtreesRunning.push_back(name); }
    ~RunningSubtree() { subtreesRunning.pop_back(); }
    RunningSubtree(const RunningSubtree&) = delete;
    RunningSubtree& operator=(const RunningSubtree&) = delete;
};
}  // namespace

BTSubtreeLookup::BTSubtreeLookup() = default;

BTSubtreeLookup::~BTSubtreeLookup() = default;

StatusCode BTSubtreeLookup::run() {
    if (children.empty()) {
        if (fetchRefused)
            return SC_Failure;
        KV_CHECK_ERROR(std::find(subtreesRunning.begin(), subtreesRunning.end(), subtreeType) == subtreesRunning.end(),
                       SC_Failure, "Behaviour tree \"%s\" names itself as a subtree; the lookup is refused.",
                       subtreeType);
        BTLib* lib = getSystemDeref<BTLib>();
        if (!lib)
            return SC_InvalidHandle;
        ErrorReturn<Handle<BTTask>> fetched = lib->BTLookUp(subtreeType);
        if (!fetched.code.succeeded()) {
            fetchRefused = fetched.code.getCode() == ErrorCode::BT_FAILURE;
            return SC_Failure;
        }
        BTTask* root = fetched.value.lookup().get();
        if (!root)
            return SC_InvalidHandle;
        root->setTreeParent(checked_handle_cast<Entity>(getParent()));
        children.push_back(fetched.value);
    }
    BTTask* child = firstChild();
    if (!child)
        return SC_InvalidHandle;
    RunningSubtree running(subtreeType);
    return runChild(*child);
}

ErrorReturn<Handle<BTTask>> BTSubtreeLookup::clone() {
    Handle<BTSubtreeLookup> h;
    BTSubtreeLookup* copy = makeNode(h);
    if (copy)
        copy->setBehvaior(subtreeType);
    return cloneResult(copy, copy != nullptr);
}

void BTSubtreeLookup::terminate() {
    if (BTTask* child = firstChild())
        terminateChild(*child);
}

void BTSubtreeLookup::setBehvaior(BTType behavior) {
    subtreeType = behavior;
}
