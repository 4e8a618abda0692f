/*
 * Keeps named behaviour-tree templates and hands out charged deep copies of them. Startup builds
 * the built-in trees through factories that create nodes, attach leaves and register each root,
 * and shutdown deletes every template and empties the map. BTLookUp checks a template against the
 * copy limits and copies it with a fresh BTCopyBudget. fetchSubtree copies for a running tree's
 * subtree lookup, into that tree's shared budget. addBehaviorTree keeps the first root under each
 * name and deletes any later one.
 */
#include "ai/bt/BTLib.h"

#include "ai/actions/ActWatchPlayer.h"
#include "ai/actions/Action.h"
#include "ai/actions/BTFunctions.h"
#include "ai/bt/BTCondition.h"
#include "ai/bt/BTCopyBudget.h"
#include "ai/bt/BTFailFilter.h"
#include "ai/bt/BTInterrupter.h"
#include "ai/bt/BTInverter.h"
#include "ai/bt/BTLimit.h"
#include "ai/bt/BTParallelSequence.h"
#include "ai/bt/BTRandomSelector.h"
#include "ai/bt/BTRandomSequence.h"
#include "ai/bt/BTSelector.h"
#include "ai/bt/BTSequence.h"
#include "ai/bt/BTUntilFail.h"
#include "ai/bt/BTUntilSucceed.h"
#include "ai/bt/BTWaitTimer.h"
#include "core/base/Assertions.h"
#include "core/base/Check.h"
#include "core/base/Logger.h"
#include "core/system/SystemSystem.h"
#include "reflection/python/PythonIntegration.h"
#include "reflection/python/PythonModuleFunctions.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/Reflection.h"

namespace {

// A new node of class T as a Handle<BTTask>, or invalid after the report.
template <class T>
Handle<BTTask> createNode(const char* failure, T** made = nullptr) {
    // The handle is resolved at once, so a failed construction is reported here and yields the
    // invalid Handle<BTTask>.
    Handle<T> h = construct<T>(btAllocationCategory);
    T* node = h.lookup().get();
    KV_CHECK_ERROR(node, Handle<BTTask>(), "%s", failure);
    // The pointer is optional: the composite and decorator factories pass none, while leaf
    // factories need it to call their setters.
    if (made)
        *made = node;
    return unchecked_handle_cast<BTTask>(h);
}

// A copy of a tree measured already, its nodes charged to `budget`, which
// its subtree lookups then share: what they fetch counts against it.
ErrorReturn<Handle<BTTask>> chargedCopy(BTTask& root, const std::shared_ptr<BTCopyBudget>& budget) {
    // Both callers check the limits first; only a copy whose root resolves and whose code
    // succeeded joins the budget, and the count joinCopyBudget returns is added to it.
    ErrorReturn<Handle<BTTask>> copy = root.cloneMeasured();
    BTTask* made = copy.value.lookup().get();
    if (made && copy.code.succeeded())
        budget->add(made->joinCopyBudget(budget));
    return copy;
}

}  // namespace

BTLib::BTLib() = default;

BTLib::~BTLib() = default;

// ---- System ------------------------------------------------------------------------------------

void BTLib::systemStartup() {
    compileLibrary();
}

void BTLib::systemShutdown() {
    // Roots whose handles no longer resolve are skipped here but still dropped by the clear below.
    for (auto& [name, root] : behaviorTrees)
        if (BTTask* task = root.lookup().get())
            task->DeleteTree();
    // The templates are gone: a later lookup must not hand out copies of
    // dead trees, and a rebuild must be able to register them again.
    behaviorTrees.clear();
}

System::DependencyList BTLib::systemDependencies() {
    // SystemSystem is the one system listed as a dependency.
    return DependencyList{ReflectorPtr(SystemSystem::staticType)};
}

// ---- the registry ---------------------------------------------------------------------------------

ErrorReturn<Handle<BTTask>> BTLib::BTLookUp(BTType behavior) {
    // Find, never insert: a name asked for before its tree exists must stay
    // free for the tree's registration.
    auto it = behaviorTrees.find(behavior);
    // A missing name and a name whose root no longer resolves both give BT_UNKNOWN_BEHAVIOR.
    BTTask* root = it == behaviorTrees.end() ? nullptr : it->second.lookup().get();
    if (!root)
        return ErrorReturn<Handle<BTTask>>(Handle<BTTask>(), ErrorCode::BT_UNKNOWN_BEHAVIOR);
    // Measured here rather than in the copy so that a refusal names the tree.
    if (!root->copyWithinLimits("\""_s + behavior + "\""_s, this))
        return ErrorReturn<Handle<BTTask>>(Handle<BTTask>(), ErrorCode::BT_FAILURE);
    // Each top-level copy gets a new BTCopyBudget, so two users of one template never share
    // limits.
    return chargedCopy(*root, std::make_shared<BTCopyBudget>());
}

ErrorReturn<Handle<BTTask>> BTLib::fetchSubtree(const BTType& behavior, const std::shared_ptr<BTCopyBudget>& budget,
                                                int32_t depth, const std::vector<BTType>& lookupsAround) {
    auto it = behaviorTrees.find(behavior);
    BTTask* root = it == behaviorTrees.end() ? nullptr : it->second.lookup().get();
    if (!root)
        return ErrorReturn<Handle<BTTask>>(Handle<BTTask>(), ErrorCode::BT_UNKNOWN_BEHAVIOR);
    // measureCopy is given the room left in the shared budget, the depth the copy would sit at and
    // the names of the enclosing lookups; any answer other than None rejects the copy.
    const BTTask::CopyRefusal refusal = root->measureCopy(budget->room(), depth, lookupsAround, this);
    if (refusal != BTTask::CopyRefusal::None) {
        // The reason text is given the count the running tree already holds and the depth of the
        // refused copy.
        const BTTask::RunningTreePlace place{budget->held(), depth};
        // The log key joins a fixed prefix with the name, so on one budget each refused name is
        // reported once and repeats stay silent.
        if (budget->firstReport("too large or deep: "_s + behavior))
            KV_LOG(Logger_::I_ERROR,
                   formatText("Behaviour tree \"%s\" cannot be copied into a running tree for its subtree lookup: %s",
                              behavior, BTTask::copyRefusalReason(refusal, &place)));
        return ErrorReturn<Handle<BTTask>>(Handle<BTTask>(), ErrorCode::BT_FAILURE);
    }
    return chargedCopy(*root, budget);
}

void BTLib::addBehaviorTree(BTType behavior, Handle<BTTask> root) {
    auto it = behaviorTrees.find(behavior);
    if (it == behaviorTrees.end()) {
        behaviorTrees.emplace(behavior, root);
        return;
    }
    // Registering the same root again is a no-op, so it is not deleted as a duplicate.
    if (it->second == root)
        return;
    KV_LOG(Logger_::I_WARNING,
           "Behaviour tree \""_s + behavior + "\" is registered already; the new tree is deleted."_s);
    // A refused root is deleted whole within this call, so the caller must not use that handle
    // afterwards.
    if (BTTask* refused = root.lookup().get())
        refused->DeleteTree();
}

// ---- factories ------------------------------------------------------------------------------------

Handle<BTTask> BTLib::BTAddChild(Handle<BTTask> parent, Handle<BTTask> child) {
    BTTask* p = parent.lookup().get();
    KV_CHECK_ERROR(p, Handle<BTTask>(), "Invalid parent handle when adding BTTask.");
    return p->addChild(child);
}

Handle<BTTask> BTLib::BTCreateConditionR(ReflectorPtr rPtr) {
    BTCondition* node = nullptr;
    Handle<BTTask> h = createNode<BTCondition>("Allocation of BTCondition node failed!", &node);
    // createNode has already reported a failed allocation; the setter runs only on a node that
    // exists.
    if (node)
        node->setReflectorPtr(rPtr);
    return h;
}

Handle<BTTask> BTLib::BTCreateCondition(BTConditionFn func) {
    BTCondition* node = nullptr;
    Handle<BTTask> h = createNode<BTCondition>("Allocation of BTCondition node failed!", &node);
    if (node)
        node->setConditionFunc(func);
    return h;
}

Handle<BTTask> BTLib::BTCreateAction(Handle<Action> hAction) {
    // An action handle that does not resolve is reported with the allocation message and yields
    // the invalid handle before any node is made.
    KV_CHECK_ERROR(hAction.lookup(), Handle<BTTask>(), "Allocation of BTAction node failed!");
    BTAction* node = nullptr;
    Handle<BTTask> h = createNode<BTAction>("Allocation of BTAction node failed!", &node);
    if (node)
        node->setAction(hAction);
    return h;
}

Handle<BTTask> BTLib::BTCreateAction(BTActionFn func) {
    BTAction* node = nullptr;
    Handle<BTTask> h = createNode<BTAction>("Allocation of BTAction node failed!", &node);
    if (node)
        node->setActionFn(func);
    return h;
}

Handle<BTTask> BTLib::BTCreateActionR(ReflectorPtr rPtr) {
    BTAction* node = nullptr;
    Handle<BTTask> h = createNode<BTAction>("Allocation of BTAction node failed!", &node);
    if (node)
        node->setReflectorPtr(rPtr);
    return h;
}

Handle<BTTask> BTLib::BTCreateSubtreeLookup(BTType behavior) {
    BTSubtreeLookup* node = nullptr;
    Handle<BTTask> h = createNode<BTSubtreeLookup>("Allocation of BTSubtreeLookup node failed!", &node);
    if (node)
        node->setBehvaior(behavior);
    return h;
}

Handle<BTTask> BTLib::BTCreateSelector() {
    return createNode<BTSelector>("Allocation of BTSelector node failed!");
}

Handle<BTTask> BTLib::BTCreateSequence() {
    return createNode<BTSequence>("Allocation of BTSequence node failed!");
}

Handle<BTTask> BTLib::BTCreateRandomSelector() {
    return createNode<BTRandomSelector>("Allocation of BTRandomSelector node failed!");
}

Handle<BTTask> BTLib::BTCreateRandomSequence() {
    return createNode<BTRandomSequence>("Allocation of BTRandomSequence node failed!");
}

Handle<BTTask> BTLib::BTCreateParallelSequence() {
    return createNode<BTParallelSequence>("Allocation of BTParallelSequence node failed!");
}

Handle<BTTask> BTLib::BTCreateDecorator(BTDecorator::DecoratorType type) {
    const char* failure = "Allocation of BTDecorator node failed!";
    // Each DecoratorType value maps to exactly one class, and all of them share one failure
    // message.
    switch (type) {
        case BTDecorator::DT_Limit:
            return createNode<BTLimit>(failure);
        case BTDecorator::DT_UntilFail:
            return createNode<BTUntilFail>(failure);
        case BTDecorator::DT_Inverter:
            return createNode<BTInverter>(failure);
        case BTDecorator::DT_Interrupter:
            return createNode<BTInterrupter>(failure);
        case BTDecorator::DT_UntilSucceed:
            return createNode<BTUntilSucceed>(failure);
        case BTDecorator::DT_WaitTimer:
            return createNode<BTWaitTimer>(failure);
        case BTDecorator::DT_FailFilter:
            return createNode<BTFailFilter>(failure);
    }
    // Reached only by a value outside the enumeration, such as an integer 7 cast to DecoratorType.
    KV_ERROR(failure);
    return Handle<BTTask>();
}

// ---- the built-in trees ------------------------------------------------------------------------------

void BTLib::compileLibrary() {
    // The C++ builders return early for names already registered, so calling this again adds only
    // the trees that are missing.
    buildPlayerWalk();
    buildWander();
    buildFlashlightTree();
    buildPlayerTree();
    buildHUDTree();
    buildBlobTree();
    buildMannequinTree();
    buildBatteryMeterTree();
}

Handle<BTTask> BTLib::createActionLeaf(const char* actionClass) {
    // The class is found by name in the reflection registry and constructed only if it derives
    // from Action; otherwise action stays invalid.
    ReflectorPtr type = Reflection().getType(String::fromStaticCString(actionClass));
    Handle<Action> action;
    if (type && type->isSubclassOf(ReflectorPtr(Action::staticType)))
        action = checked_handle_cast<Action>(type->construct(btAllocationCategory));
    // When the action does not resolve, this returns the invalid handle with a warning, and
    // addLeaves then drops that leaf.
    KV_CHECK_LOG(action.lookup(), Logger_::I_WARNING, Handle<BTTask>(),
                 "Action class %s is not available; its leaf is left out of the built-in tree.", actionClass);
    return BTCreateAction(action);
}

Handle<BTTask> BTLib::flashlightGate(Handle<BTTask> child) {
    // The gate is made even when child is invalid, so a missing action leaves a condition with no
    // child in the tree.
    Handle<BTTask> gate = BTCreateCondition(&DoesPlayerHaveFlashlight);
    if (child.isValid())
        BTAddChild(gate, child);
    return gate;
}

namespace {
// Adds each valid leaf to root in order.
void addLeaves(BTLib& lib, Handle<BTTask> root, std::initializer_list<Handle<BTTask>> leaves) {
    // Invalid leaves from createActionLeaf or failed factories are skipped, so the rest of the
    // tree is still built.
    for (const Handle<BTTask>& leaf : leaves)
        if (leaf.isValid())
            lib.BTAddChild(root, leaf);
}
}  // namespace

void BTLib::buildPlayerWalk() {
    // The name is checked first, so a rebuild makes no nodes that addBehaviorTree would only
    // delete.
    if (hasBehaviorTree("PlayerWalk"_s))
        return;
    // Both leaves run in the same tick; under BTParallelSequenceRule a failure of either
    // terminates both and fails the tree.
    Handle<BTTask> root = BTCreateParallelSequence();
    addLeaves(*this, root, {createActionLeaf("ActPlaySounds"), createActionLeaf("ActTakeFootstep")});
    addBehaviorTree("PlayerWalk"_s, root);
}

void BTLib::buildWander() {
    // The tree is the script's; so is its name. A failing script is the
    // content's fault: report it and let the other trees be built.
    runGuarded(
        [this] { callPythonModuleFunction("BehaviorLib.Wander"_s, "buildWander"_s, {Variant(getHandle(this))}); });
}

void BTLib::buildFlashlightTree() {
    if (hasBehaviorTree("Flashlight"_s))
        return;
    Handle<BTTask> root = BTCreateParallelSequence();
    // The flicker leaf runs ungated; the on and bob leaves each sit beneath their own flashlight
    // condition.
    addLeaves(*this, root,
              {createActionLeaf("ActFlashlightFlicker"), flashlightGate(createActionLeaf("ActFlashlightOn")),
               flashlightGate(createActionLeaf("ActEquipmentBob"))});
    addBehaviorTree("Flashlight"_s, root);
}

void BTLib::buildPlayerTree() {
    if (hasBehaviorTree("PlayerTree"_s))
        return;
    Handle<BTTask> root = BTCreateParallelSequence();
    // The template holds a lookup of PlayerWalk, not its nodes; the walk nodes come from
    // fetchSubtree for a running copy, charged to that copy's budget.
    addLeaves(*this, root,
              {BTCreateSubtreeLookup("PlayerWalk"_s), createActionLeaf("ActPlayerHeadbob"),
               createActionLeaf("ActPlayerCrouch"), createActionLeaf("ActPlayerLean")});
    addBehaviorTree("PlayerTree"_s, root);
}

void BTLib::buildHUDTree() {
    if (hasBehaviorTree("HUD"_s))
        return;
    Handle<BTTask> root = BTCreateSequence();
    addLeaves(*this, root, {createActionLeaf("ActDisplayHUD")});
    addBehaviorTree("HUD"_s, root);
}

void BTLib::buildBlobTree() {
    if (hasBehaviorTree("BlobTree"_s))
        return;
    Handle<BTTask> root = BTCreateSequence();
    addLeaves(*this, root, {createActionLeaf("ActBlobSounds")});
    addBehaviorTree("BlobTree"_s, root);
}

void BTLib::buildMannequinTree() {
    if (hasBehaviorTree("MannequinTree"_s))
        return;
    Handle<BTTask> root = BTCreateSequence();
    // The mannequin's action is constructed directly by type rather than found by name; if
    // construction fails, BTCreateAction's check reports it.
    addLeaves(*this, root,
              {BTCreateAction(unchecked_handle_cast<Action>(construct<ActWatchPlayer>(btAllocationCategory)))});
    addBehaviorTree("MannequinTree"_s, root);
}

void BTLib::buildBatteryMeterTree() {
    if (hasBehaviorTree("BatteryMeter"_s))
        return;
    Handle<BTTask> root = BTCreateParallelSequence();
    // ActDisplayHUD is made again here, so this tree and the HUD tree each have their own action
    // object.
    addLeaves(*this, root,
              {createActionLeaf("ActDisplayHUD"), flashlightGate(createActionLeaf("ActUpdateBatteryMeter"))});
    addBehaviorTree("BatteryMeter"_s, root);
}

void BTLib::buildCameraTree() {}
