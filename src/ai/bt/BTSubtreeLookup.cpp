/*
 * Replaces a lookup with a fetched copy of a named library tree on its first run, then runs that
 * copy as its child. A global stack of running subtree names lets a lookup refuse a name that is
 * already running around it. Refusals are remembered in fetchRefused, so later runs fail at once.
 */
#include "ai/bt/BTSubtreeLookup.h"

#include "ai/bt/BTCopyBudget.h"
#include "ai/bt/BTLib.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/level/Entity.h"
#include "core/system/SystemSystem.h"

#include <algorithm>
#include <vector>

namespace {
// The names of the subtrees being run, outermost first: fetching one of
// them again inside itself would never end.
std::vector<BTType> subtreesRunning;

// Pushes the name for one child run; the destructor pops it even if the run unwinds, so the stack
// stays matched.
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
        std::shared_ptr<BTCopyBudget> budget = getCopyBudget();
        // A lookup outside any running tree makes a budget of its own and counts itself into it.
        if (!budget) {
            budget = std::make_shared<BTCopyBudget>();
            budget->add(joinCopyBudget(budget));
        }
        if (std::find(subtreesRunning.begin(), subtreesRunning.end(), subtreeType) != subtreesRunning.end()) {
            fetchRefused = true;
            if (budget->firstReport("names itself: "_s + subtreeType))
                KV_LOG(Logger_::I_ERROR,
                       formatText("Behaviour tree \"%s\" names itself as a subtree (directly or through the "
                                  "subtree lookups that run it); the lookup is refused.",
                                  subtreeType));
            return SC_Failure;
        }
        BTLib* lib = getSystemDeref<BTLib>();
        if (!lib)
            return SC_InvalidHandle;
        // The copy runs one level below this node, inside the lookups that
        // run it and this one.
        std::vector<BTType> around = subtreesRunning;
        around.push_back(subtreeType);
        ErrorReturn<Handle<BTTask>> fetched =
            lib->fetchSubtree(subtreeType, budget, BTDepthGuard::current() + 1, around);
        if (!fetched.code.succeeded()) {
            // Only a BT_FAILURE refusal is kept; other errors leave the fetch to be tried again
            // next run.
            fetchRefused = fetched.code.getCode() == ErrorCode::BT_FAILURE;
            return SC_Failure;
        }
        BTTask* root = fetched.value.lookup().get();
        if (!root)
            return SC_InvalidHandle;
        // Binds the whole fetched tree to the entity that is this lookup's parent.
        root->setTreeParent(checked_handle_cast<Entity>(getParent()));
        children.push_back(fetched.value);
    }
    // Once fetched, a child that no longer resolves answers SC_InvalidHandle on every run, and no
    // new fetch is tried.
    BTTask* child = firstChild();
    if (!child)
        return SC_InvalidHandle;
    // The name is pushed only around the child's run; the fetch above sees it only through
    // `around`.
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
