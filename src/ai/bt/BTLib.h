#pragma once

#include "ai/bt/BTAction.h"
#include "ai/bt/BTDecorator.h"
#include "ai/bt/BTSubtreeLookup.h"
#include "ai/bt/BTTask.h"
#include "core/system/System.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <memory>
#include <unordered_map>
#include <vector>

class Action;
class BTCopyBudget;

// The game's named behaviour trees. The library builds the built-in trees
// when it starts (one of them through the Python module "BehaviorLib.Wander")
// and hands every user a private deep copy of a named tree; the registered
// trees are templates and never run. Its factories make every kind of node,
// for its own builders and for scripts.
class BTLib : public System {
    ENABLE_REFLECTOR_AND_DC(BTLib)
public:
    typedef std::unordered_map<BTType, Handle<BTTask>> BTCont;
    typedef BTCont::iterator BTContIt;

    // A new copy of the tree registered under the name; BT_UNKNOWN_BEHAVIOR
    // when there is none (the registry is not changed, so a tree registered
    // later is found), BT_FAILURE (reported by name) when the copy with what
    // its subtree lookups fetch would pass the copy limits, or the copy's own
    // error. The copy is a running tree of its own: what its lookups fetch
    // later counts against its limits (see fetchSubtree).
    ErrorReturn<Handle<BTTask>> BTLookUp(BTType behavior);
    //! \cond
    // A copy of the tree registered under the name for a subtree lookup of a
    // running tree whose nodes `budget` counts. The copy's root will run
    // `depth` levels below that tree's root, inside running lookups of the
    // names `lookupsAround`; it joins the budget. As BTLookUp, except that
    // the copy is refused (BT_FAILURE) when the running tree would then pass
    // the copy limits, and reported once for that tree and name.
    ErrorReturn<Handle<BTTask>> fetchSubtree(const BTType& behavior, const std::shared_ptr<BTCopyBudget>& budget,
                                             int32_t depth, const std::vector<BTType>& lookupsAround);
    //! \endcond

    // Builds the built-in trees.
    void systemStartup() override;
    // Deletes every registered tree and forgets them.
    void systemShutdown() override;
    DependencyList systemDependencies() override;
    // Builds the built-in trees that are not registered yet; a Python error
    // in the script's tree is reported and the other trees are still built.
    void compileLibrary();

    // The parent's addChild; invalid (reported) when the parent does not
    // resolve. A child added to a running copy (any node of a tree handed out
    // by BTLookUp) joins that copy's limits, or is refused (see
    // BTTask::addChild).
    Handle<BTTask> BTAddChild(Handle<BTTask> parent, Handle<BTTask> child);
    Handle<BTTask> BTCreateConditionR(ReflectorPtr rPtr);
    Handle<BTTask> BTCreateCondition(BTConditionFn func);
    Handle<BTTask> BTCreateAction(Handle<Action> hAction);
    Handle<BTTask> BTCreateAction(BTActionFn func);
    Handle<BTTask> BTCreateActionR(ReflectorPtr rPtr);
    Handle<BTTask> BTCreateSubtreeLookup(BTType behavior);
    Handle<BTTask> BTCreateSelector();
    Handle<BTTask> BTCreateSequence();
    Handle<BTTask> BTCreateRandomSelector();
    Handle<BTTask> BTCreateRandomSequence();
    Handle<BTTask> BTCreateParallelSequence();
    // Every decorator type, the interrupter included; a value outside the
    // enumeration is reported and gives the invalid handle.
    Handle<BTTask> BTCreateDecorator(BTDecorator::DecoratorType type);

    // Registers root under the name. The first registration of a name wins:
    // a later root under a taken name is refused with a warning and deleted,
    // so that rebuilding the library leaves nothing behind.
    void addBehaviorTree(BTType behavior, Handle<BTTask> root);

    // The built-in trees, one each.
    void buildPlayerWalk();
    void buildWander();
    void buildFlashlightTree();
    void buildPlayerTree();
    void buildHUDTree();
    void buildBlobTree();
    void buildMannequinTree();
    void buildBatteryMeterTree();
    // There is no camera tree; does nothing.
    void buildCameraTree();

    bool hasBehaviorTree(const BTType& behavior) const { return behaviorTrees.count(behavior) != 0; }
    const BTCont& getBehaviorTrees() const { return behaviorTrees; }

protected:
    BTLib();
    ~BTLib() override;

private:
    // An action leaf for a new action of the class of that name (actions of
    // the game layer are made through their class records); invalid, with a
    // warning, when the class is not available.
    Handle<BTTask> createActionLeaf(const char* actionClass);
    // A condition on the player's flashlight with `child` as its only child.
    Handle<BTTask> flashlightGate(Handle<BTTask> child);

    BTCont behaviorTrees;
};
