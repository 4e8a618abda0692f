/*
 * Tests BTAction leaves in both their action-object and function forms, and tests BTCondition. The
 * action helper builds a scripted action, and actionLeaf hands it to a kept leaf, which then owns
 * it. Tests set a tree parent and a frame time before running. They then read the scripted
 * action's counters, its parent links and the function's recorded calls. Covered are how action
 * statuses become tree statuses, when actions are reset, what a parent runs after its leaf is
 * reconfigured, deep cloning, and the condition's answers with and without children.
 */
#include "support/BTTestSupport.h"

#include "ai/actions/Action.h"
#include "ai/bt/BTAction.h"
#include "ai/bt/BTCondition.h"
#include "ai/bt/BTSequence.h"
#include "core/level/Entity.h"

namespace bttest {
namespace {

using S = StatusCode;

class BTLeafTest : public BTTest {
protected:
    // The action is not kept here: once a leaf holds it, deleting that leaf murders it.
    Handle<BTScriptedAction> action(std::initializer_list<ActionStatus> script) {
        Handle<BTScriptedAction> h = node<BTScriptedAction>();
        get(h)->script = script;
        return h;
    }
    Handle<BTAction> actionLeaf(Handle<BTScriptedAction> a) {
        Handle<BTAction> h = node<BTAction>();
        keep(h);
        get(h)->setAction(unchecked_handle_cast<Action>(a));
        return h;
    }
    // Static so the capture-free lambdas given to setActionFn can record into them; they outlive
    // each test, so tests reset fnCalls before counting.
    static inline Handle<Entity> lastEntity;
    static inline int fnCalls = 0;
};

TEST_F(BTLeafTest, ActionObjectStatusesAndResets) {
    struct Row {
        ActionStatus from;
        S expected;
        int resets;
    };
    // Only a finished action, complete or failed, is reset; a running one keeps its state, and an
    // invalid handle maps to SC_Undefined.
    for (Row r : {Row{AS_InProgress, SC_NeedMoreTime, 0}, Row{AS_Complete, SC_Success, 1},
                  Row{AS_Failed, SC_Failure, 1}, Row{AS_InvalidHandle, SC_Undefined, 0}}) {
        SCOPED_TRACE(static_cast<int>(r.from));
        Handle<BTScriptedAction> a = action({r.from});
        Handle<BTAction> leafNode = actionLeaf(a);
        get(leafNode)->setTreeParent(entity);
        // The action receives this frame time as its last frame time when the leaf runs it.
        masterFrame(0.25);
        EXPECT_EQ(get(leafNode)->run(), r.expected);
        EXPECT_EQ(get(a)->resets, r.resets);
        EXPECT_DOUBLE_EQ(get(a)->lastFrameTime, 0.25);
        // Running wires the action to the entity above the leaf and to the leaf as its parent
        // task.
        EXPECT_EQ(get(a)->getParent(), up(entity));
        EXPECT_EQ(get(a)->getParentTask(), unchecked_handle_cast<BTTask>(leafNode));
    }
}

TEST_F(BTLeafTest, ActionLeafWithoutLevelOrActionIsInvalidAndUnconfiguredIsUndefined) {
    Handle<BTScriptedAction> a = action({AS_Complete});
    Handle<BTAction> leafNode = actionLeaf(a);
    EXPECT_EQ(get(leafNode)->run(), SC_InvalidHandle);  // no level above it
    // The missing level stops the run before the action is updated.
    EXPECT_EQ(get(a)->updates, 0u);
    Handle<BTAction> empty = node<BTAction>();
    keep(empty);
    // A leaf given neither an action nor a function has unknown type and answers SC_Undefined, not
    // an error.
    EXPECT_EQ(get(empty)->getActionType(), BTAction::T_Unknown);
    EXPECT_EQ(get(empty)->run(), SC_Undefined);
    // Destroying the leaf murders the action it owns.
    get(leafNode)->DeleteTree();
    cremateDeadObjects();
    EXPECT_FALSE(a.lookup());
}

TEST_F(BTLeafTest, FunctionLeafGetsTheEntityAndTerminateLeavesItAlone) {
    Handle<BTAction> fnLeaf = node<BTAction>();
    keep(fnLeaf);
    get(fnLeaf)->setActionFn([](Handle<Entity> e) {
        lastEntity = e;
        ++fnCalls;
        return AS_Failed;
    });
    get(fnLeaf)->setTreeParent(entity);
    // Reset because fnCalls is static and shared by every test of the fixture.
    fnCalls = 0;
    EXPECT_EQ(get(fnLeaf)->run(), SC_Failure);
    EXPECT_EQ(lastEntity, entity);
    get(fnLeaf)->terminate();
    // terminate does not call the function again, so the count stays at one.
    EXPECT_EQ(fnCalls, 1);
    ErrorReturn<Handle<BTTask>> copy = get(fnLeaf)->clone();
    ASSERT_TRUE(copy.code.succeeded());
    keep(copy.value);
    // The copy keeps the function form of the leaf.
    EXPECT_EQ(checked_handle_cast<BTAction>(copy.value).lookup()->getActionType(), BTAction::T_Function);
}

TEST_F(BTLeafTest, AParentRunsWhatItsLeafWasLastGiven) {
    // Parents call a function leaf's function directly: a leaf given an
    // action object, or no function, afterwards must not go on running it.
    Handle<BTAction> leafNode = node<BTAction>();
    keep(leafNode);
    Handle<BTTask> root = keep(node<BTSequence>());
    get(root)->addChild(unchecked_handle_cast<BTTask>(leafNode));
    get(root)->setTreeParent(entity);
    masterFrame(0.25);
    fnCalls = 0;
    get(leafNode)->setActionFn([](Handle<Entity> e) {
        lastEntity = e;
        ++fnCalls;
        return AS_InProgress;
    });
    // The sequence calls the function through its leaf and passes on the in-progress answer as
    // SC_NeedMoreTime.
    EXPECT_EQ(get(root)->run(), SC_NeedMoreTime);
    EXPECT_EQ(fnCalls, 1);
    EXPECT_EQ(lastEntity, entity);

    Handle<BTScriptedAction> a = action({AS_Failed});
    get(leafNode)->setAction(unchecked_handle_cast<Action>(a));
    // After setAction the sequence updates the action instead, and the action's failure fails the
    // sequence.
    EXPECT_EQ(get(root)->run(), SC_Failure);
    EXPECT_EQ(get(a)->updates, 1u);

    // A leaf without a function answers SC_Undefined, which the sequence
    // passes over to succeed.
    get(leafNode)->setActionFn(nullptr);
    EXPECT_EQ(get(root)->run(), SC_Success);
    // With the function cleared, it is not called again.
    EXPECT_EQ(fnCalls, 1);
}

TEST_F(BTLeafTest, TerminatingATreeResetsItsActionObjects) {
    Handle<BTScriptedAction> a = action({AS_InProgress});
    Handle<BTAction> leafNode = actionLeaf(a);
    Handle<BTTask> root = keep(node<BTSequence>());
    get(root)->addChild(unchecked_handle_cast<BTTask>(leafNode));
    get(root)->setTreeParent(entity);
    get(a)->incrementTime(1.5);
    get(root)->terminate();
    // Terminating the sequence reaches the leaf, which resets its action and brings the 1.5 s
    // elapsed back to zero.
    EXPECT_EQ(get(a)->resets, 1);
    EXPECT_DOUBLE_EQ(get(a)->getElapsedTime(), 0.0);
}

TEST_F(BTLeafTest, ActionCloneIsDeepWithItsOwnAction) {
    Handle<BTScriptedAction> a = action({AS_Complete});
    Handle<BTAction> leafNode = actionLeaf(a);
    ErrorReturn<Handle<BTTask>> copy = get(leafNode)->clone();
    ASSERT_TRUE(copy.code.succeeded());
    keep(copy.value);
    BTAction* c = checked_handle_cast<BTAction>(copy.value).lookup().get();
    ASSERT_NE(c, nullptr);
    // The copy holds a new action with the same script, and that action's parent task is the
    // copied leaf, not the original.
    EXPECT_NE(c->getAction(), get(leafNode)->getAction());
    BTScriptedAction* ca = checked_handle_cast<BTScriptedAction>(c->getAction()).lookup().get();
    ASSERT_NE(ca, nullptr);
    EXPECT_EQ(ca->script, get(a)->script);
    EXPECT_EQ(ca->getParentTask(), copy.value);
}

TEST_F(BTLeafTest, ActionBaseBookkeeping) {
    Handle<BTScriptedAction> a = node<BTScriptedAction>();
    Action* act = get(a);
    EXPECT_EQ(std::string(act->name().toCString()), "");
    // A fresh action has no time left, and each incrementTime lowers it, so two steps of 0.5 give
    // -1.0.
    EXPECT_DOUBLE_EQ(act->timeLeft(), 0.0);
    act->incrementTime(0.5);
    act->incrementTime(0.5);
    EXPECT_DOUBLE_EQ(act->timeLeft(), -1.0);
    act->terminate();  // the subclass's reset runs
    EXPECT_EQ(get(a)->resets, 1);
    EXPECT_DOUBLE_EQ(act->timeLeft(), 0.0);
    // This action was never given to a leaf, so the test murders it itself.
    act->murder();
}

TEST_F(BTLeafTest, ConditionTable) {
    struct Row {
        const char* name;
        BTConditionFn fn;
        bool withChild;
        S expected;
        size_t childRuns;
    };
    // A condition that succeeds runs only its first child and answers with that child's result;
    // the second child is never run. Any other answer is returned as it is, and no child runs.
    const std::vector<Row> rows = {
        {"success without child", [](Handle<Entity>) { return SC_Success; }, false, SC_Success, 0},
        {"success runs the child", [](Handle<Entity>) { return SC_Success; }, true, SC_NeedMoreTime, 1},
        {"failure fails", [](Handle<Entity>) { return SC_Failure; }, true, SC_Failure, 0},
        {"running passes", [](Handle<Entity>) { return SC_NeedMoreTime; }, true, SC_NeedMoreTime, 0},
        {"invalid passes", [](Handle<Entity>) { return SC_InvalidHandle; }, true, SC_InvalidHandle, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Handle<BTCondition> cond = node<BTCondition>();
        keep(cond);
        get(cond)->setConditionFunc(r.fn);
        Handle<BTTask> first = leaf("first", {SC_NeedMoreTime});
        Handle<BTTask> second = leaf("second");
        if (r.withChild) {
            get(cond)->addChild(first);
            get(cond)->addChild(second);
        } else {
            // Without children both leaves stay parentless and are kept like other such nodes.
            keep(first);
            keep(second);
        }
        EXPECT_EQ(get(cond)->run(), r.expected);
        EXPECT_EQ(scripted(first)->runs, r.childRuns);
        EXPECT_EQ(scripted(second)->runs, 0u);
    }
    // Nothing to ask: the condition does not hold.
    Handle<BTCondition> empty = node<BTCondition>();
    keep(empty);
    EXPECT_EQ(get(empty)->run(), SC_Failure);
}

}  // namespace
}  // namespace bttest
