#include "support/BTTestSupport.h"

#include "ai/actions/ActGoToBehavior.h"
#include "ai/bt/BTComponent.h"
#include "ai/bt/BTInterrupter.h"
#include "ai/bt/BTLib.h"
#include "ai/bt/BTParallelSelector.h"
#include "ai/bt/BTParallelSequence.h"
#include "ai/bt/BTSequence.h"
#include "ai/bt/BTSubtreeLookup.h"
#include "core/system/SystemSystem.h"

namespace bttest {
namespace {

class BTLibTest : public BTTest {
protected:
    void SetUp() override {
        BTTest::SetUp();
        lib = getSystemDeref<BTLib>();
        ASSERT_NE(lib, nullptr);
    }
    // A one-leaf tree registered under `name`: a sequence over a scripted
    // leaf labelled `label`.
    Handle<BTTask> registerLeafTree(const char* name, const char* label, std::initializer_list<StatusCode> script) {
        Handle<BTTask> root = lib->BTCreateSequence();
        lib->BTAddChild(root, leaf(label, script));
        lib->addBehaviorTree(str(name), root);
        return root;
    }
    // The nodes of a tree, through the child lists.
    size_t nodesOf(Handle<BTTask> root) {
        std::vector<Handle<BTTask>> nodes{root};
        for (size_t i = 0; i < nodes.size(); ++i)
            for (const Handle<BTTask>& child : get(nodes[i])->getChildren())
                nodes.push_back(child);
        return nodes.size();
    }
    BTLib* lib = nullptr;
};

TEST_F(BTLibTest, StartsWithTheBuiltInTrees) {
    for (const char* name :
         {"PlayerWalk", "Flashlight", "PlayerTree", "HUD", "BlobTree", "MannequinTree", "BatteryMeter"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(lib->hasBehaviorTree(str(name)));
    }
    Handle<BTTask> mannequin = lib->getBehaviorTrees().at(str("MannequinTree"));
    EXPECT_TRUE(checked_handle_cast<BTSequence>(mannequin).lookup());
    ASSERT_EQ(get(mannequin)->getChildren().size(), 1u);
    size_t before = lib->getBehaviorTrees().size();
    lib->buildCameraTree();
    // Building again registers nothing new and leaves nothing behind.
    size_t objects = ObjectMap().getObjectCount();
    lib->compileLibrary();
    cremateDeadObjects();
    EXPECT_EQ(lib->getBehaviorTrees().size(), before);
    EXPECT_EQ(ObjectMap().getObjectCount(), objects);
}

TEST_F(BTLibTest, FactoriesAndTheirFailures) {
    frametest::LogLines log;
    for (int bad : {7, -1}) {
        EXPECT_FALSE(lib->BTCreateDecorator(static_cast<BTDecorator::DecoratorType>(bad)).isValid());
    }
    EXPECT_EQ(log.count("Allocation of BTDecorator node failed!"), 2u);
    Handle<BTTask> irq = keep(lib->BTCreateDecorator(BTDecorator::DT_Interrupter));
    EXPECT_TRUE(checked_handle_cast<BTInterrupter>(irq).lookup());
    EXPECT_FALSE(lib->BTCreateAction(Handle<Action>()).isValid());
    EXPECT_EQ(log.count("Allocation of BTAction node failed!"), 1u);
    Handle<BTTask> child = leaf("c");
    EXPECT_FALSE(lib->BTAddChild(Handle<BTTask>(), child).isValid());
    EXPECT_EQ(log.count("Invalid parent handle when adding BTTask."), 1u);
    Handle<BTTask> parent = keep(lib->BTCreateSelector());
    EXPECT_EQ(lib->BTAddChild(parent, child), child);
}

TEST_F(BTLibTest, FirstRegistrationWinsAndLookupsAreDistinctCopies) {
    Handle<BTTask> first = registerLeafTree("Twice", "first", {SC_Success});
    Handle<BTTask> second = lib->BTCreateParallelSequence();
    lib->addBehaviorTree(str("Twice"), second);
    EXPECT_EQ(lib->getBehaviorTrees().at(str("Twice")), first);
    ErrorReturn<Handle<BTTask>> a = lib->BTLookUp(str("Twice"));
    ErrorReturn<Handle<BTTask>> b = lib->BTLookUp(str("Twice"));
    ASSERT_TRUE(a.code.succeeded() && b.code.succeeded());
    keep(a.value);
    keep(b.value);
    EXPECT_NE(a.value, b.value);
    EXPECT_NE(a.value, first);
    EXPECT_NE(get(a.value)->getChildren()[0], get(b.value)->getChildren()[0]);
    EXPECT_TRUE(checked_handle_cast<BTSequence>(a.value).lookup());
    // The refused root is not leaked.
    cremateDeadObjects();
    EXPECT_FALSE(second.lookup());
}

TEST_F(BTLibTest, UnknownLookupDoesNotReserveTheName) {
    ErrorReturn<Handle<BTTask>> missing = lib->BTLookUp(str("Late"));
    EXPECT_EQ(missing.code.getCode(), ErrorCode::BT_UNKNOWN_BEHAVIOR);
    EXPECT_FALSE(lib->hasBehaviorTree(str("Late")));
    registerLeafTree("Late", "late", {SC_Success});
    EXPECT_TRUE(lib->BTLookUp(str("Late")).code.succeeded());
}

TEST_F(BTLibTest, SubtreeFetchedOnTheFirstRunAfterItWasAdded) {
    Handle<BTTask> lookup = keep(lib->BTCreateSubtreeLookup(str("Later")));
    get(lookup)->setTreeParent(entity);
    EXPECT_EQ(statusText(ticks(lookup, 2)), "F F");
    registerLeafTree("Later", "later", {SC_NeedMoreTime});
    EXPECT_EQ(get(lookup)->run(), SC_NeedMoreTime);
    ASSERT_EQ(get(lookup)->getChildren().size(), 1u);
    Handle<BTTask> fetched = get(lookup)->getChildren()[0];
    EXPECT_EQ(get(fetched)->getParent(), up(entity));
    EXPECT_EQ(joined(journal()), "later:run");
    // A copy of the lookup fetches a tree of its own.
    ErrorReturn<Handle<BTTask>> copy = get(lookup)->clone();
    ASSERT_TRUE(copy.code.succeeded());
    keep(copy.value);
    EXPECT_TRUE(get(copy.value)->getChildren().empty());
    get(copy.value)->setTreeParent(entity);
    get(copy.value)->run();
    ASSERT_EQ(get(copy.value)->getChildren().size(), 1u);
    EXPECT_NE(get(copy.value)->getChildren()[0], fetched);
}

// "Loop" looks itself up; "Ping" and "Pong" look each other up. Each running
// copy fetches until a lookup would fetch a tree it already runs inside, and
// that lookup is refused for good: one line per running copy, however many
// ticks follow.
TEST_F(BTLibTest, SubtreesThatNameThemselvesAreRefusedOncePerRunningTree) {
    auto registerLookupTree = [&](const char* name, const char* target) {
        Handle<BTTask> root = lib->BTCreateSequence();
        lib->BTAddChild(root, lib->BTCreateSubtreeLookup(str(target)));
        lib->addBehaviorTree(str(name), root);
    };
    registerLookupTree("Loop", "Loop");
    registerLookupTree("Ping", "Pong");
    registerLookupTree("Pong", "Ping");
    struct Case {
        const char* tree;
        const char* refused;  // the name the innermost lookup asks for
    };
    for (const Case& c : {Case{"Loop", "Loop"}, Case{"Ping", "Pong"}}) {
        SCOPED_TRACE(c.tree);
        frametest::LogLines log;
        frametest::boxes().clear();
        for (int copyNumber = 0; copyNumber < 2; ++copyNumber) {
            Handle<BTTask> mine = keep(lib->BTLookUp(str(c.tree)).value);
            get(mine)->setTreeParent(entity);
            EXPECT_EQ(statusText(ticks(mine, 60)), statusText(std::vector<StatusCode>(60, SC_Failure)));
        }
        EXPECT_EQ(log.count("Behaviour tree \"" + std::string(c.refused) + "\" names itself as a subtree"), 2u);
        EXPECT_EQ(log.lines.size(), 2u);
        EXPECT_TRUE(frametest::boxes().empty());
    }
}

// "Ladder<n>" is a parallel sequence of two lookups of "Ladder<n-1>", and
// "Ladder0" a sequence over one leaf: each template is three nodes at most,
// but a copy of "Ladder<n>" fetches 2^n leaves, 5 * 2^n - 3 nodes in all.
TEST_F(BTLibTest, WhatSubtreeLookupsFetchCountsTowardsTheCopyLimit) {
    struct Case {
        int rungs;
        bool copied;
    };
    for (const Case& c : {Case{3, true}, Case{11, false}}) {
        SCOPED_TRACE(c.rungs);
        frametest::LogLines log;
        const std::string prefix = "Ladder" + std::to_string(c.rungs) + "_";
        auto name = [&](int rung) { return str((prefix + std::to_string(rung)).c_str()); };
        registerLeafTree((prefix + "0").c_str(), "rung", {SC_NeedMoreTime});
        for (int rung = 1; rung <= c.rungs; ++rung) {
            Handle<BTTask> root = lib->BTCreateParallelSequence();
            lib->BTAddChild(root, lib->BTCreateSubtreeLookup(name(rung - 1)));
            lib->BTAddChild(root, lib->BTCreateSubtreeLookup(name(rung - 1)));
            lib->addBehaviorTree(name(rung), root);
        }
        const Handle<BTTask> top = lib->getBehaviorTrees().at(name(c.rungs));
        const uint64_t expanded = (uint64_t(5) << c.rungs) - 3;
        EXPECT_EQ(get(top)->copiedNodeCount(BTTask::kMaxCopiedNodes),
                  std::min<uint64_t>(expanded, BTTask::kMaxCopiedNodes + 1));
        ErrorReturn<Handle<BTTask>> copy = lib->BTLookUp(name(c.rungs));
        if (!c.copied) {
            EXPECT_EQ(copy.code.getCode(), ErrorCode::BT_FAILURE);
            EXPECT_FALSE(copy.value.isValid());
            // A lookup of the tree is refused the same way, and says so once.
            Handle<BTTask> lookup = keep(lib->BTCreateSubtreeLookup(name(c.rungs)));
            get(lookup)->setTreeParent(entity);
            EXPECT_EQ(statusText(ticks(lookup, 3)), "F F F");
            EXPECT_TRUE(get(lookup)->getChildren().empty());
            EXPECT_EQ(log.count("Behaviour tree \"" + prefix +
                                "11\" cannot be copied: the copy would hold more than "
                                "10000 nodes"),
                      1u);
            EXPECT_EQ(log.count("Behaviour tree \"" + prefix +
                                "11\" cannot be copied into a running tree for its subtree lookup: the running tree "
                                "would then hold more than 10000 nodes (it holds 1 already)"),
                      1u);
            continue;
        }
        ASSERT_TRUE(copy.code.succeeded());
        keep(copy.value);
        // One tick fetches every rung (parallel nodes run all their children);
        // the tree then holds exactly the nodes counted.
        get(copy.value)->setTreeParent(entity);
        EXPECT_EQ(get(copy.value)->run(), SC_NeedMoreTime);
        std::vector<Handle<BTTask>> nodes{copy.value};
        for (size_t i = 0; i < nodes.size(); ++i)
            for (const Handle<BTTask>& child : get(nodes[i])->getChildren())
                nodes.push_back(child);
        EXPECT_EQ(nodes.size(), expanded);
        EXPECT_EQ(std::count(journal().begin(), journal().end(), "rung:run"), int64_t(1) << c.rungs);
    }
}

// "Chain<n>" is a sequence over a lookup of "Chain<n-1>": two levels a rung,
// so the leaf of "Chain128" lies 257 levels down.
TEST_F(BTLibTest, TreesNestedThroughLookupsPastTheDepthLimitAreRefusedAsTooDeep) {
    frametest::LogLines log;
    registerLeafTree("Chain0", "bottom", {SC_Success});
    for (int rung = 1; rung <= 128; ++rung) {
        Handle<BTTask> root = lib->BTCreateSequence();
        lib->BTAddChild(root, lib->BTCreateSubtreeLookup(str(("Chain" + std::to_string(rung - 1)).c_str())));
        lib->addBehaviorTree(str(("Chain" + std::to_string(rung)).c_str()), root);
    }
    Handle<BTTask> within = keep(lib->BTLookUp(str("Chain127")).value);
    EXPECT_TRUE(within.lookup());
    EXPECT_EQ(lib->BTLookUp(str("Chain128")).code.getCode(), ErrorCode::BT_FAILURE);
    EXPECT_EQ(log.count("Behaviour tree \"Chain128\" cannot be copied: it nests deeper than 256 levels"), 1u);
    EXPECT_EQ(log.count("10000 nodes"), 0u);
}

// "Wide" is a parallel selector over 100 lookups of "Late", which is
// registered only after "Wide" has been copied: a parallel sequence over 999
// leaves. The copy's 101 nodes leave room for 9 fetches of its 1000 nodes;
// the tenth lookup is refused, and so are the ones after it, silently.
TEST_F(BTLibTest, TreesRegisteredAfterTheCopyCountAgainstTheNodesOfTheRunningTree) {
    frametest::LogLines log;
    Handle<BTTask> wide = unchecked_handle_cast<BTTask>(node<BTParallelSelector>());
    for (int i = 0; i < 100; ++i)
        lib->BTAddChild(wide, lib->BTCreateSubtreeLookup(str("Late")));
    lib->addBehaviorTree(str("Wide"), wide);
    Handle<BTTask> mine = keep(lib->BTLookUp(str("Wide")).value);
    ASSERT_TRUE(mine.lookup());
    get(mine)->setTreeParent(entity);
    Handle<BTTask> late = lib->BTCreateParallelSequence();
    for (int i = 0; i < 999; ++i)
        lib->BTAddChild(late, leaf("late", {SC_NeedMoreTime}));
    lib->addBehaviorTree(str("Late"), late);

    for (int tick = 0; tick < 3; ++tick) {
        journal().clear();
        EXPECT_EQ(get(mine)->run(), SC_NeedMoreTime);
        EXPECT_EQ(journal().size(), size_t(9 * 999)) << "leaves run in tick " << tick;
    }
    EXPECT_EQ(nodesOf(mine), size_t(101 + 9 * 1000));
    EXPECT_EQ(log.count("Behaviour tree \"Late\" cannot be copied into a running tree for its subtree lookup: the "
                        "running tree would then hold more than 10000 nodes (it holds 9101 already)"),
              1u);
    EXPECT_EQ(log.lines.size(), 1u);
}

// "Pit" is a chain of 200 sequences whose last holds a lookup of "Shaft",
// 200 levels down; "Shaft", registered only after "Pit" has been copied, is
// a chain of sequences over a leaf. The fetched root runs 201 levels down,
// so the leaf may lie at most 55 levels below it.
TEST_F(BTLibTest, TreesRegisteredAfterTheCopyCountAgainstTheDepthOfTheRunningTree) {
    auto chain = [&](int sequences, Handle<BTTask> bottom) {
        Handle<BTTask> root = lib->BTCreateSequence();
        Handle<BTTask> last = root;
        for (int i = 1; i < sequences; ++i)
            last = lib->BTAddChild(last, lib->BTCreateSequence());
        lib->BTAddChild(last, bottom);
        return root;
    };
    struct Case {
        int shaftSequences;
        bool fetched;
    };
    for (const Case& c : {Case{55, true}, Case{56, false}}) {
        SCOPED_TRACE(c.shaftSequences);
        frametest::LogLines log;
        journal().clear();
        const std::string pit = "Pit" + std::to_string(c.shaftSequences);
        const std::string shaft = "Shaft" + std::to_string(c.shaftSequences);
        lib->addBehaviorTree(str(pit.c_str()), chain(200, lib->BTCreateSubtreeLookup(str(shaft.c_str()))));
        Handle<BTTask> mine = keep(lib->BTLookUp(str(pit.c_str())).value);
        ASSERT_TRUE(mine.lookup());
        get(mine)->setTreeParent(entity);
        lib->addBehaviorTree(str(shaft.c_str()), chain(c.shaftSequences, leaf("bottom", {SC_NeedMoreTime})));

        const std::vector<StatusCode> three = ticks(mine, 3);
        if (c.fetched) {
            EXPECT_EQ(statusText(three), "N N N");
            EXPECT_EQ(joined(journal()), "bottom:run bottom:run bottom:run");
            EXPECT_TRUE(log.lines.empty());
            continue;
        }
        EXPECT_EQ(statusText(three), "F F F");
        EXPECT_TRUE(journal().empty());
        EXPECT_EQ(log.count("Behaviour tree \"" + shaft +
                            "\" cannot be copied into a running tree for its subtree lookup: its root would run 201 "
                            "levels below the running tree's root, so that tree would then nest deeper than 256 "
                            "levels"),
                  1u);
        EXPECT_EQ(log.lines.size(), 1u);
    }
}

TEST_F(BTLibTest, ShutdownDeletesEveryTemplate) {
    Handle<BTTask> root = registerLeafTree("Gone", "gone", {SC_Success});
    Handle<BTTask> leafHandle = get(root)->getChildren()[0];
    lib->systemShutdown();
    cremateDeadObjects();
    EXPECT_FALSE(root.lookup());
    EXPECT_FALSE(leafHandle.lookup());
    EXPECT_EQ(lib->BTLookUp(str("Gone")).code.getCode(), ErrorCode::BT_UNKNOWN_BEHAVIOR);
}

// ---- the behaviour component ----------------------------------------------------------------

class BTComponentTest : public BTLibTest {
protected:
    Handle<BTComponent> behaviors(Handle<Entity> e) {
        Handle<BTComponent> c = get(e)->addComponent<BTComponent>(str("behaviors"));
        EXPECT_TRUE(c.lookup());
        return c;
    }
    void frame() { frametest::FrameTest::frame(level); }
};

TEST_F(BTComponentTest, AddsKnownBehavioursOnceAndIgnoresUnknownOnes) {
    registerLeafTree("A", "a", {SC_Success});
    Handle<BTComponent> c = behaviors(entity);
    get(c)->addBehavior(str("Nope"));
    EXPECT_TRUE(get(c)->getBehaviorMap().empty());
    get(c)->addBehavior(str("A"));
    Handle<BTTask> copy = get(c)->getBehaviorTree(str("A"));
    get(c)->addBehavior(str("A"));
    EXPECT_EQ(get(c)->getBehaviorTree(str("A")), copy);
    EXPECT_EQ(get(copy)->getParent(), up(entity));
    get(c)->setBehavior(str("Never"));
    EXPECT_EQ(std::string(get(c)->getActiveBehavior().toCString()), "");
}

TEST_F(BTComponentTest, DefaultNotAmongBehavioursRunsNothingButASwitchStillWorks) {
    registerLeafTree("A", "a", {SC_Success});
    Handle<BTComponent> c = behaviors(entity);
    get(c)->addBehavior(str("A"));
    get(c)->setDefaultBehavior(str("Missing"));
    get(c)->onLoadComplete();
    frame();
    EXPECT_TRUE(journal().empty());
    // Nothing active to terminate: the switch happens anyway.
    get(c)->setBehavior(str("A"));
    frame();
    frame();
    // A finished tree is simply run again.
    EXPECT_EQ(joined(journal()), "a:run a:run");
}

TEST_F(BTComponentTest, SwitchingTerminatesTheActiveTree) {
    registerLeafTree("A", "a", {SC_NeedMoreTime});
    registerLeafTree("B", "b", {SC_NeedMoreTime});
    Handle<BTComponent> c = behaviors(entity);
    get(c)->addBehavior(str("A"));
    get(c)->addBehavior(str("B"));
    get(c)->setDefaultBehavior(str("A"));
    get(c)->onLoadComplete();
    frame();
    get(c)->setBehavior(str("A"));  // the active one: terminated, stays active
    get(c)->setBehavior(str("B"));
    frame();
    EXPECT_EQ(joined(journal()), "a:term a:run a:term a:term b:run");
}

TEST_F(BTComponentTest, TwoEntitiesRunIndependentCopies) {
    registerLeafTree("Count", "n", {SC_Success, SC_Failure});
    Handle<Entity> other = newEntity(up(level), "Other");
    Handle<BTComponent> c1 = behaviors(entity);
    Handle<BTComponent> c2 = behaviors(other);
    for (Handle<BTComponent> c : {c1, c2}) {
        get(c)->addBehavior(str("Count"));
        get(c)->setDefaultBehavior(str("Count"));
        get(c)->onLoadComplete();
    }
    EXPECT_NE(get(c1)->getBehaviorTree(str("Count")), get(c2)->getBehaviorTree(str("Count")));
    // Only the first entity ticks: its leaf advances, the other's does not.
    get(get(c1)->getBehaviorTree(str("Count")))->run();
    Handle<BTTask> leaf1 = get(get(c1)->getBehaviorTree(str("Count")))->getChildren()[0];
    Handle<BTTask> leaf2 = get(get(c2)->getBehaviorTree(str("Count")))->getChildren()[0];
    EXPECT_EQ(scripted(leaf1)->runs, 1u);
    EXPECT_EQ(scripted(leaf2)->runs, 0u);
    // Murdering an entity murders its trees.
    get(other)->murder();
    cremateDeadObjects();
    EXPECT_FALSE(leaf2.lookup());
    EXPECT_TRUE(leaf1.lookup());
}

// The entity's behaviour is an empty parallel sequence, to which lookups of
// "Big" (a parallel sequence over 999 leaves, 1000 nodes) are added while it
// runs: ten before the first frame and ten after it. The leaves succeed, so
// every frame is a new pass over all the children. Each child is a bare
// lookup, whose refusal fails the pass, or a lookup under a fail filter, so
// that every lookup is tried. The children join the running tree's node
// limit: the root and the children's own nodes leave room for nine copies of
// "Big"; the tenth lookup is refused with one line, the ones after it
// silently.
TEST_F(BTComponentTest, ChildrenAddedToARunningTreeStayWithinItsNodeLimit) {
    Handle<BTTask> big = lib->BTCreateParallelSequence();
    for (int i = 0; i < 999; ++i)
        lib->BTAddChild(big, leaf("big", {SC_Success}));
    lib->addBehaviorTree(str("Big"), big);
    lib->addBehaviorTree(str("Empty"), lib->BTCreateParallelSequence());
    struct Case {
        bool filtered;
        uint64_t heldAtRefusal;  // the root, the children added, 9 copies
        size_t nodesAtEnd;
    };
    for (const Case& c : {Case{false, 1 + 10 + 9000, 1 + 20 + 9000}, Case{true, 1 + 20 + 9000, 1 + 40 + 9000}}) {
        SCOPED_TRACE(c.filtered);
        frametest::LogLines log;
        Handle<Entity> owner = newEntity(up(level), c.filtered ? "Filtered" : "Bare");
        Handle<BTComponent> comp = behaviors(owner);
        get(comp)->addBehavior(str("Empty"));
        get(comp)->setDefaultBehavior(str("Empty"));
        get(comp)->onLoadComplete();
        const Handle<BTTask> tree = get(comp)->getBehaviorTree(str("Empty"));
        auto addTen = [&] {
            for (int i = 0; i < 10; ++i) {
                Handle<BTTask> lookup = lib->BTCreateSubtreeLookup(str("Big"));
                if (!c.filtered) {
                    lib->BTAddChild(tree, lookup);
                    continue;
                }
                Handle<BTTask> filter = lib->BTCreateDecorator(BTDecorator::DT_FailFilter);
                lib->BTAddChild(filter, lookup);
                lib->BTAddChild(tree, filter);
            }
        };
        std::vector<size_t> leafRuns;
        addTen();
        for (int f = 0; f < 3; ++f) {
            journal().clear();
            frame();
            leafRuns.push_back(size_t(std::count(journal().begin(), journal().end(), "big:run")));
            if (f == 0)
                addTen();
        }
        EXPECT_EQ(leafRuns, std::vector<size_t>(3, 9 * 999));
        EXPECT_EQ(nodesOf(tree), c.nodesAtEnd);
        EXPECT_EQ(log.count("Behaviour tree \"Big\" cannot be copied into a running tree for its subtree lookup: the "
                            "running tree would then hold more than 10000 nodes (it holds " +
                            std::to_string(c.heldAtRefusal) + " already)"),
                  1u);
        EXPECT_EQ(log.count("", Logger_::I_ERROR), 1u);
        // The added nodes belong to no entity: delete them with the tree.
        get(tree)->DeleteTree();
        get(owner)->murder();
        cremateDeadObjects();
    }
}

// A running copy of "Host" (a parallel selector over a fail filter, a
// sequence, a random selector and a parallel sequence) is given a lookup of
// "Big" (a parallel sequence over 5,000 leaves that keep running) through
// each of those nodes' own addChild, which each class takes children by in
// its own way. Every lookup joins the running tree: the first to run fetches
// "Big"; the other three are refused, with the running tree's one line, and
// leave the pass. So one copy of the leaves runs a tick, not four.
TEST_F(BTLibTest, EveryWayOfAddingAChildJoinsTheRunningTree) {
    frametest::LogLines log;
    Handle<BTTask> big = lib->BTCreateParallelSequence();
    for (int i = 0; i < 5000; ++i)
        lib->BTAddChild(big, leaf("big", {SC_NeedMoreTime}));
    lib->addBehaviorTree(str("Big"), big);
    Handle<BTTask> host = unchecked_handle_cast<BTTask>(node<BTParallelSelector>());
    for (Handle<BTTask> parent : {lib->BTCreateDecorator(BTDecorator::DT_FailFilter), lib->BTCreateSequence(),
                                  lib->BTCreateRandomSelector(), lib->BTCreateParallelSequence()})
        lib->BTAddChild(host, parent);
    lib->addBehaviorTree(str("Host"), host);
    Handle<BTTask> tree = keep(lib->BTLookUp(str("Host")).value);
    ASSERT_TRUE(tree.lookup());
    get(tree)->setTreeParent(entity);
    for (const Handle<BTTask>& parent : get(tree)->getChildren()) {
        SCOPED_TRACE(get(parent)->getType()->getName().toCString());
        Handle<BTTask> lookup = lib->BTCreateSubtreeLookup(str("Big"));
        EXPECT_EQ(get(parent)->addChild(lookup), lookup);
        EXPECT_EQ(get(lookup)->getCopyBudget(), get(tree)->getCopyBudget());
    }
    for (int tick = 0; tick < 2; ++tick) {
        journal().clear();
        EXPECT_EQ(get(tree)->run(), SC_NeedMoreTime);
        EXPECT_EQ(journal().size(), 5000u) << "leaves run in tick " << tick;
    }
    EXPECT_EQ(log.count("Behaviour tree \"Big\" cannot be copied into a running tree for its subtree lookup: the "
                        "running tree would then hold more than 10000 nodes (it holds 5010 already)"),
              1u);
    EXPECT_EQ(log.lines.size(), 1u);
}

// What a child would bring into a running tree is counted as the tick will
// run it, once for each place a node is listed: a chain of 14 sequences that
// each list the next one twice is 16,383 places, too many; a child that holds
// the node it is added to would make the tree a cycle. Either is refused
// with one line, the child lists stay as they were, and the tree runs on.
TEST_F(BTLibTest, AChildThatWouldTakeARunningTreePastItsLimitIsRefused) {
    Handle<BTTask> host = lib->BTCreateSequence();
    lib->BTAddChild(host, lib->BTCreateSequence());
    lib->addBehaviorTree(str("Host"), host);
    Handle<BTTask> doubled = keep(node<BTSequence>());
    Handle<BTTask> last = doubled;
    for (int i = 1; i < 14; ++i) {
        Handle<BTTask> inner = unchecked_handle_cast<BTTask>(node<BTSequence>());
        lib->BTAddChild(last, inner);
        lib->BTAddChild(last, inner);
        last = inner;
    }
    struct Case {
        const char* what;
        bool cycle;
        const char* why;
    };
    for (const Case& c : {Case{"shared nodes", false,
                               "the running tree would then hold more than 10000 nodes (it holds 2 already), counting "
                               "a node once for each place it is listed."},
                          Case{"its own root", true,
                               "the running tree's child lists would then form a cycle, which would never end."}}) {
        SCOPED_TRACE(c.what);
        frametest::LogLines log;
        Handle<BTTask> tree = keep(lib->BTLookUp(str("Host")).value);
        ASSERT_TRUE(tree.lookup());
        const Handle<BTTask> inner = get(tree)->getChildren()[0];
        const Handle<BTTask> child = c.cycle ? tree : doubled;
        EXPECT_FALSE(get(inner)->addChild(child).isValid());
        EXPECT_FALSE(lib->BTAddChild(inner, child).isValid());
        EXPECT_TRUE(get(inner)->getChildren().empty());
        EXPECT_EQ(statusText(ticks(tree, 2)), "F F");
        EXPECT_EQ(log.count(std::string("cannot be added to a running tree: ") + c.why, Logger_::I_ERROR), 1u);
        EXPECT_EQ(log.lines.size(), 1u);
    }
}

TEST_F(BTComponentTest, GoToBehaviorSwitchesAtTheNextFrame) {
    Handle<ActGoToBehavior> go = construct<ActGoToBehavior>(btAllocationCategory);
    get(go)->setBehaviorLookup(str("B"));
    Handle<BTTask> rootA = lib->BTCreateSequence();
    lib->BTAddChild(rootA, leaf("a", {SC_Success}));
    lib->BTAddChild(rootA, lib->BTCreateAction(unchecked_handle_cast<Action>(go)));
    lib->addBehaviorTree(str("A"), rootA);
    registerLeafTree("B", "b", {SC_NeedMoreTime});
    Handle<BTComponent> c = behaviors(entity);
    get(c)->addBehavior(str("A"));
    get(c)->addBehavior(str("B"));
    get(c)->setDefaultBehavior(str("A"));
    get(c)->onLoadComplete();
    frame();  // a
    frame();  // the action: switch to B
    EXPECT_EQ(std::string(get(c)->getActiveBehavior().toCString()), "B");
    // Loading completion terminated A once before its first run.
    EXPECT_EQ(joined(journal()), "a:term a:run a:term");
    frame();
    EXPECT_EQ(joined(journal()), "a:term a:run a:term b:run");
    // Outside an entity with behaviours the action has nothing to switch.
    Handle<ActGoToBehavior> lonely = construct<ActGoToBehavior>(btAllocationCategory);
    EXPECT_EQ(get(lonely)->update(0.0), AS_InvalidHandle);
    get(lonely)->murder();
}

}  // namespace
}  // namespace bttest
