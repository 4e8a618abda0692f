/*
 * Tests behaviour-tree copying, parenting and deletion on trees built from sequence, selector,
 * inverter and parallel nodes with journalling leaves. The collect helper walks child lists root
 * first, so an original and its copy can be compared index by index. Refused copies are checked
 * two ways: by the log lines they produce, and by comparing the object count before and after
 * cremateDeadObjects, which shows that a refused clone leaves no objects behind.
 */
#include "support/BTTestSupport.h"

#include "ai/bt/BTAction.h"
#include "ai/bt/BTInverter.h"
#include "ai/bt/BTParallelSequence.h"
#include "ai/bt/BTSelector.h"
#include "ai/bt/BTSequence.h"

#include <algorithm>
#include <functional>

namespace bttest {
namespace {

// Every node below `root` (root included), through the child lists.
void collect(Handle<BTTask> root, std::vector<Handle<BTTask>>& out) {
    // The handle is recorded before it is looked up, so a dead child still appears in the list
    // even though its own children cannot be reached.
    out.push_back(root);
    if (BTTask* t = root.lookup().get())
        for (const Handle<BTTask>& c : t->getChildren())
            collect(c, out);
}

class BTTreeTest : public BTTest {
protected:
    // sequence(a, selector(b, inverter(c)), parallel(d))
    Handle<BTTask> sampleTree() {
        // Only the root is passed to keep; every other node is reached from it through the
        // addChild links below.
        Handle<BTTask> root = keep(node<BTSequence>());
        Handle<BTTask> sel = unchecked_handle_cast<BTTask>(node<BTSelector>());
        Handle<BTTask> inv = unchecked_handle_cast<BTTask>(node<BTInverter>());
        Handle<BTTask> par = unchecked_handle_cast<BTTask>(node<BTParallelSequence>());
        get(root)->addChild(leaf("a", {SC_Success}));
        get(root)->addChild(sel);
        get(sel)->addChild(leaf("b", {SC_Failure}));
        get(sel)->addChild(inv);
        get(inv)->addChild(leaf("c", {SC_Failure}));
        get(root)->addChild(par);
        get(par)->addChild(leaf("d", {SC_NeedMoreTime}));
        return root;
    }
};

TEST_F(BTTreeTest, CloneIsDeepWithFreshStateAndTheSameShape) {
    Handle<BTTask> root = sampleTree();
    // After two ticks the original has moved past its first child, which is why the copy's state
    // can be told apart from it.
    ticks(root, 2);  // the original is half-way through
    ErrorReturn<Handle<BTTask>> copy = get(root)->clone();
    ASSERT_TRUE(copy.code.succeeded());
    keep(copy.value);
    std::vector<Handle<BTTask>> original, copied;
    collect(root, original);
    collect(copy.value, copied);
    ASSERT_EQ(original.size(), copied.size());
    for (size_t i = 0; i < original.size(); ++i) {
        // A different handle with the same type at every pre-order position shows the copy is deep
        // and keeps the original's shape.
        EXPECT_NE(original[i], copied[i]);
        EXPECT_EQ(get(original[i])->getType(), get(copied[i])->getType());
    }
    // The copy's active-task index is 0 even though the original has advanced, so run progress is
    // not carried into a clone.
    EXPECT_EQ(get(copy.value)->getActiveTask(), 0);
    // The copy runs from its start, independently of the original.
    journal().clear();
    EXPECT_EQ(get(copy.value)->run(), SC_NeedMoreTime);
    // Only leaf a runs on the first tick, so the copy begins at its first child rather than where
    // the original stopped.
    EXPECT_EQ(joined(journal()), "a:run");
}

TEST_F(BTTreeTest, SetTreeParentReachesEveryDepthAndDeleteTreeLeavesNothing) {
    Handle<BTTask> root = sampleTree();
    get(root)->setTreeParent(entity);
    std::vector<Handle<BTTask>> nodes;
    collect(root, nodes);
    // Leaf c sits three levels down, under the selector and the inverter, so this checks that the
    // parent reaches every depth.
    for (const Handle<BTTask>& h : nodes)
        EXPECT_EQ(get(h)->getParent(), up(entity));
    get(root)->DeleteTree();
    // DeleteTree only marks the nodes as dying; their handles still resolve until
    // cremateDeadObjects runs.
    for (const Handle<BTTask>& h : nodes)
        EXPECT_TRUE(get(h)->isDying());
    cremateDeadObjects();
    for (const Handle<BTTask>& h : nodes)
        EXPECT_FALSE(h.lookup());
}

TEST_F(BTTreeTest, FailedCloneLeavesNoPartialCopy) {
    Handle<BTTask> root = keep(node<BTSequence>());
    get(root)->addChild(leaf("a"));
    // Murdering and cremating this leaf leaves a dangling handle in the root's child list, and
    // clone must then fail.
    Handle<BTTask> gone = leaf("gone");
    get(root)->addChild(gone);
    get(gone)->murder();
    cremateDeadObjects();
    // The count is taken after the first cremation, so it can only change through objects the
    // failed clone leaves behind.
    size_t before = ObjectMap().getObjectCount();
    ErrorReturn<Handle<BTTask>> copy = get(root)->clone();
    EXPECT_EQ(copy.code.getCode(), ErrorCode::BT_FAILURE);
    EXPECT_FALSE(copy.value.isValid());
    cremateDeadObjects();
    EXPECT_EQ(ObjectMap().getObjectCount(), before);
}

TEST_F(BTTreeTest, CyclesFailInsteadOfOverflowing) {
    frametest::LogLines log;
    Handle<BTTask> root = keep(node<BTSequence>());
    Handle<BTTask> inner = unchecked_handle_cast<BTTask>(node<BTSelector>());
    get(root)->addChild(inner);
    get(inner)->addChild(root);  // a cycle
    get(inner)->addChild(root);
    // The nesting limit cuts the endless recursion through root and inner. The refusal at the
    // bottom surfaces as a log line, not as a stack overflow.
    EXPECT_EQ(get(root)->run(), SC_NeedMoreTime);  // the innermost run is refused as a failure
    EXPECT_GE(log.count("nested too deeply"), 1u);
    get(root)->terminate();
    get(root)->setTreeParent(entity);
    // The same cycle makes clone refuse with BT_FAILURE, while DeleteTree below still reaches
    // inner through it.
    ErrorReturn<Handle<BTTask>> copy = get(root)->clone();
    EXPECT_EQ(copy.code.getCode(), ErrorCode::BT_FAILURE);
    get(root)->DeleteTree();
    EXPECT_TRUE(get(inner)->isDying());
    cremateDeadObjects();
    EXPECT_FALSE(inner.lookup());
}

// A chain of sequences, each listing the next one twice, and at its end one
// leaf listed twice: a copy holds every node once per path to it.
TEST_F(BTTreeTest, SharedNodesAreCopiedPerPlaceUpToALimitThenTheTreeIsRefused) {
    struct Case {
        int levels;
        bool copied;
    };
    // With 3 levels the copy stays within the limit; with 14 the copy would need 65535 nodes and
    // is refused.
    for (const Case& c : {Case{3, true}, Case{14, false}}) {
        SCOPED_TRACE(c.levels);
        frametest::LogLines log;
        Handle<BTTask> root = keep(node<BTSequence>());
        Handle<BTTask> next = root;
        for (int i = 0; i < c.levels; ++i) {
            Handle<BTTask> inner = unchecked_handle_cast<BTTask>(node<BTSequence>());
            get(next)->addChild(inner);
            get(next)->addChild(inner);
            next = inner;
        }
        Handle<BTTask> bottom = leaf("x", {SC_Success});
        get(next)->addChild(bottom);
        get(next)->addChild(bottom);
        // Each level doubles the number of paths: for 3 levels that is 1 + 2 + 4 + 8 + 16 = 31,
        // which equals (2 << 4) - 1.
        const uint64_t paths = (uint64_t(2) << (c.levels + 1)) - 1;
        // Counting stops once it passes the limit, so it returns at most kMaxCopiedNodes + 1
        // rather than 65535.
        EXPECT_EQ(get(root)->copiedNodeCount(BTTask::kMaxCopiedNodes),
                  std::min<uint64_t>(paths, BTTask::kMaxCopiedNodes + 1));
        const size_t before = ObjectMap().getObjectCount();
        ErrorReturn<Handle<BTTask>> copy = get(root)->clone();
        if (c.copied) {
            ASSERT_TRUE(copy.code.succeeded());
            keep(copy.value);
            std::vector<Handle<BTTask>> copied;
            collect(copy.value, copied);
            std::sort(copied.begin(), copied.end());
            // Sorting and then removing duplicates counts the distinct handles: 31 means each
            // shared node got one copy per path to it.
            EXPECT_EQ(std::unique(copied.begin(), copied.end()) - copied.begin(), int64_t(paths));
            continue;
        }
        EXPECT_EQ(copy.code.getCode(), ErrorCode::BT_FAILURE);
        EXPECT_FALSE(copy.value.isValid());
        EXPECT_EQ(log.count("cannot be copied: the copy would hold more than 10000 nodes"), 1u);
        cremateDeadObjects();
        EXPECT_EQ(ObjectMap().getObjectCount(), before);
    }
}

// A chain of sequences: the deepest node may lie 256 levels below the root.
TEST_F(BTTreeTest, TreesPastTheDepthLimitAreRefusedAsTooDeep) {
    struct Case {
        int depth;
        bool copied;
    };
    // A chain exactly kMaxTreeDepth deep is copied; one level more is refused.
    for (const Case& c : {Case{BTTask::kMaxTreeDepth, true}, Case{BTTask::kMaxTreeDepth + 1, false}}) {
        SCOPED_TRACE(c.depth);
        frametest::LogLines log;
        Handle<BTTask> root = keep(node<BTSequence>());
        Handle<BTTask> next = root;
        for (int i = 0; i < c.depth; ++i) {
            Handle<BTTask> inner = unchecked_handle_cast<BTTask>(node<BTSequence>());
            get(next)->addChild(inner);
            next = inner;
        }
        ErrorReturn<Handle<BTTask>> copy = get(root)->clone();
        EXPECT_EQ(copy.code.succeeded(), c.copied);
        if (c.copied) {
            keep(copy.value);
            continue;
        }
        EXPECT_EQ(log.count("cannot be copied: it nests deeper than 256 levels"), 1u);
        // A chain this deep holds only about 258 nodes, so the refusal must name the depth and not
        // the node limit.
        EXPECT_EQ(log.count("10000 nodes"), 0u);
    }
}

// Each refusal in the words of both reports: a copy of its own, and a fetch
// into a running tree (here one holding 9101 nodes, the copy's root to run
// 201 levels down). A cycle reads the same in both; nothing refused, nothing.
TEST(BTCopyRefusalTest, EachReasonReadsOneWayForACopyAndOneForAFetch) {
    using R = BTTask::CopyRefusal;
    // The two numbers are the running tree's node count (9101) and the level the fetched root
    // would run at (201); both reappear in the fetch wording.
    const BTTask::RunningTreePlace into{9101, 201};
    const char* cycle = "its child lists form a cycle, which would never end.";
    struct Case {
        R why;
        const char* alone;
        const char* fetched;
    };
    for (const Case& c : {
             Case{R::None, "", ""},
             Case{R::TooManyNodes,
                  "the copy would hold more than 10000 nodes, counting the trees its subtree lookups fetch (a node "
                  "listed under several parents is copied once for each place).",
                  "the running tree would then hold more than 10000 nodes (it holds 9101 already), counting the "
                  "trees the copy's own subtree lookups fetch."},
             Case{R::TooDeep, "it nests deeper than 256 levels, counting the trees its subtree lookups fetch.",
                  "its root would run 201 levels below the running tree's root, so that tree would then nest "
                  "deeper than 256 levels, counting the trees the copy's own subtree lookups fetch."},
             Case{R::Cycle, cycle, cycle},
         }) {
        SCOPED_TRACE(int(c.why));
        // A null place selects the wording for a stand-alone copy, and a place pointer selects the
        // fetch wording with its numbers filled in. None yields an empty string in both forms.
        EXPECT_EQ(std::string(BTTask::copyRefusalReason(c.why, nullptr).view()), c.alone);
        EXPECT_EQ(std::string(BTTask::copyRefusalReason(c.why, &into).view()), c.fetched);
    }
}

}  // namespace
}  // namespace bttest
