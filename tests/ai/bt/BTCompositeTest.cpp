/*
 * Checks the six composite task types against tables of scripted children. runTable builds a fresh
 * root per case, with one scripted leaf per child labelled a, b, c. It ticks the root once per
 * expected status and compares the statuses as text, and the journal of child runs and
 * terminations when one is given. The remaining tests cover termination from inside and outside a
 * run, and addChild on a running composite. They also cover the random order repeating under a
 * fixed seed, children added mid-pass, and a child handle that no longer resolves.
 */
#include "support/BTTestSupport.h"

#include "ai/bt/BTParallelSelector.h"
#include "ai/bt/BTParallelSequence.h"
#include "ai/bt/BTRandomSelector.h"
#include "ai/bt/BTRandomSequence.h"
#include "ai/bt/BTSelector.h"
#include "ai/bt/BTSequence.h"

#include <algorithm>
#include <functional>

namespace bttest {
namespace {

struct CompositeCase {
    // Passed to SCOPED_TRACE, so a failing row names itself.
    const char* name;
    std::vector<std::vector<S>> children;  // child i is labelled "a" + i
    std::vector<S> expected;               // one per tick
    const char* expectedJournal;           // "" to skip
};

// Fixture whose runTable drives a whole table of cases through one composite type T.
class BTCompositeTableTest : public BTTest {
protected:
    template <class T>
    void runTable(const std::vector<CompositeCase>& cases) {
        for (const CompositeCase& c : cases) {
            SCOPED_TRACE(c.name);
            // Clearing first leaves only this case's runs and terminations in the journal.
            journal().clear();
            // A new root per case keeps one row's state from reaching the next.
            Handle<BTTask> root = keep(node<T>());
            // A one-letter C string: bumping label[0] names the children a, b, c in order, and
            // label[1] stays the terminator.
            char label[2] = {'a', 0};
            for (const std::vector<S>& script : c.children) {
                Handle<BTTask> child = leaf(label);
                scripted(child)->script = script;
                get(root)->addChild(child);
                ++label[0];
            }
            // The number of ticks comes from expected, and both sides go through statusText, so a
            // mismatch prints as readable text.
            EXPECT_EQ(statusText(ticks(root, static_cast<int>(c.expected.size()))), statusText(c.expected));
            // An empty expectedJournal holds only its terminator, so the journal check is skipped.
            if (c.expectedJournal[0]) {
                EXPECT_EQ(joined(journal()), c.expectedJournal);
            }
        }
    }
};

TEST_F(BTCompositeTableTest, Sequence) {
    runTable<BTSequence>({
        {"no children fail", {}, {Fa}, ""},
        {"one child per tick, then over again", {{Su}, {Su}, {Su}}, {Nm, Nm, Su, Nm}, "a:run b:run c:run a:run"},
        {"a failure goes back to the first", {{Su}, {Fa}, {Su}}, {Nm, Fa, Nm}, "a:run b:run a:run"},
        {"a running child is kept", {{Nm, Su}, {Su}}, {Nm, Nm, Su}, "a:run a:run b:run"},
        {"undefined counts as success", {{Un}, {Su}}, {Nm, Su}, ""},
        // The child's invalid answer terminates the sequence; the flag that
        // leaves must not turn the next failure into a success.
        {"invalid terminates, next failure stays a failure", {{In, Fa}}, {In, Fa}, "a:run a:term a:run"},
    });
}

TEST_F(BTCompositeTableTest, Selector) {
    runTable<BTSelector>({
        {"no children are undefined", {}, {Un}, ""},
        {"all fail", {{Fa}, {Fa}}, {Nm, Fa, Nm}, "a:run b:run a:run"},
        {"first success ends the pass", {{Fa}, {Su}, {Su}}, {Nm, Su, Nm}, "a:run b:run a:run"},
        {"undefined and invalid keep it on the child", {{Un, In, Su}}, {Nm, Nm, Su}, "a:run a:run a:run"},
    });
}

TEST_F(BTCompositeTableTest, RandomCompositesWithoutChildren) {
    runTable<BTRandomSequence>({{"empty random sequence fails", {}, {Fa}, ""}});
    runTable<BTRandomSelector>({{"empty random selector is undefined", {}, {Un}, ""}});
}

TEST_F(BTCompositeTableTest, RandomSequenceAndSelectorPasses) {
    // The order is random but every pass visits each child once.
    runTable<BTRandomSequence>({
        {"three successes", {{Su}, {Su}, {Su}}, {Nm, Nm, Su}, ""},
        {"a failure ends the pass", {{Fa}, {Fa}}, {Fa, Fa}, ""},
        {"invalid and undefined move on", {{In}, {Un}}, {Nm, Su}, ""},
    });
    // These journals stay empty because the visiting order depends on the random draw; only the
    // status per tick is fixed.
    runTable<BTRandomSelector>({
        {"all fail", {{Fa}, {Fa}, {Fa}}, {Nm, Nm, Fa}, ""},
        {"a success ends the pass", {{Su}, {Su}}, {Su, Su}, ""},
    });
}

TEST_F(BTCompositeTableTest, ParallelSequence) {
    runTable<BTParallelSequence>({
        {"no children are undefined", {}, {Un}, ""},
        // A succeeds at its third run, B at every run: the list is refilled
        // when B (the last entry) finishes while A still runs.
        {"last entry finishing refills the pass",
         {{Nm, Nm, Su}, {Su}},
         {Nm, Nm, Su},
         "a:run b:run a:run b:run a:run b:run"},
        {"a finished child is dropped", {{Su}, {Nm, Nm, Su}}, {Nm, Nm, Su}, "a:run b:run b:run b:run"},
        {"a failure terminates everything", {{Nm}, {Fa}, {Nm}}, {Fa}, "a:run b:run a:term b:term c:term"},
    });
}

TEST_F(BTCompositeTableTest, ParallelSelector) {
    // In these journals every child is terminated once a result decides the pass, including
    // children that never ran that tick.
    runTable<BTParallelSelector>({
        {"no children are undefined", {}, {Un}, ""},
        {"first success terminates the rest unrun", {{Su}, {Nm}}, {Su}, "a:run a:term b:term"},
        {"all failing fail, then a new pass", {{Fa}, {Fa}}, {Fa, Fa}, "a:run b:run a:run b:run"},
        {"failed children leave, running stay", {{Fa}, {Nm, Su}}, {Nm, Su}, "a:run b:run b:run a:term b:term"},
    });
}

TEST_F(BTTest, SequenceTerminatedDuringItsChildsRunSucceeds) {
    Handle<BTTask> root = keep(node<BTSequence>());
    Handle<BTTask> a = leaf("a", {Fa});
    // onRun reaches the root through target and terminates it from inside its own child's run.
    scripted(a)->target = root;
    scripted(a)->onRun = [](BTScriptedTask& self) { get(self.target)->terminate(); };
    get(root)->addChild(a);
    // The owner switched behaviour under the child: the tick counts as done.
    EXPECT_EQ(get(root)->run(), SC_Success);
    // The root is not left terminated; with the hook removed, the child's own scripted answer
    // decides the next run.
    EXPECT_FALSE(get(root)->isTerminated());
    scripted(a)->onRun = nullptr;
    EXPECT_EQ(get(root)->run(), SC_Failure);
}

TEST_F(BTTest, SequenceTerminatedFromOutsideRunsItsFirstChildAgain) {
    Handle<BTTask> root = keep(node<BTSequence>());
    get(root)->addChild(leaf("a", {Su}));
    get(root)->addChild(leaf("b", {Fa}));
    EXPECT_EQ(get(root)->run(), SC_NeedMoreTime);
    get(root)->terminate();
    // Clearing after terminate drops the termination entries, so only the two following runs
    // appear.
    journal().clear();
    // Back at the first child, and a stale flag does not fake a success.
    EXPECT_EQ(statusText(ticks(root, 2)), "N F");
    EXPECT_EQ(joined(journal()), "a:run b:run");
}

TEST_F(BTTest, AddChildMovesASerialCompositeBackAndAllowsDuplicates) {
    Handle<BTTask> root = keep(node<BTSequence>());
    Handle<BTTask> a = leaf("a", {Su});
    get(root)->addChild(a);
    get(root)->addChild(leaf("b", {Su}));
    EXPECT_EQ(get(root)->run(), SC_NeedMoreTime);
    // After one tick the sequence stands at child 1.
    EXPECT_EQ(get(root)->getActiveTask(), 1);
    get(root)->addChild(a);
    // Adding a child, here a second copy of a, moves the active position back to 0; the three
    // ticks then run a, b and the duplicate a.
    EXPECT_EQ(get(root)->getActiveTask(), 0);
    journal().clear();
    EXPECT_EQ(statusText(ticks(root, 3)), "N N S");
    EXPECT_EQ(joined(journal()), "a:run b:run a:run");
}

TEST_F(BTTest, RandomOrderIsTheSameInEveryRun) {
    auto visitOrder = [this] {
        // Reseeding before each build makes both calls draw the same order.
        seedRand15(kRand15DefaultSeed);
        journal().clear();
        Handle<BTTask> root = keep(node<BTRandomSelector>());
        for (const char* l : {"a", "b", "c", "d", "e"})
            get(root)->addChild(leaf(l, {Fa}));
        // Ten ticks over five children give two full passes of five journal entries each.
        ticks(root, 10);
        return journal();
    };
    std::vector<std::string> first = visitOrder();
    EXPECT_EQ(joined(first), joined(visitOrder()));
    // Each pass visits every child once.
    ASSERT_EQ(first.size(), 10u);
    for (size_t pass = 0; pass < 2; ++pass) {
        // Pass p is entries 5p to 5p+4; once sorted, it must list each label exactly once.
        std::vector<std::string> one(first.begin() + 5 * pass, first.begin() + 5 * (pass + 1));
        std::sort(one.begin(), one.end());
        EXPECT_EQ(joined(one), "a:run b:run c:run d:run e:run");
    }
}

TEST_F(BTTest, RandomCompositeTakesAChildAddedAfterItsFirstRun) {
    for (bool selector : {false, true}) {
        SCOPED_TRACE(selector ? "selector" : "sequence");
        journal().clear();
        Handle<BTTask> root = selector ? keep(node<BTRandomSelector>()) : keep(node<BTRandomSequence>());
        get(root)->addChild(leaf("a", {selector ? Fa : Su}));
        get(root)->addChild(leaf("b", {selector ? Fa : Su}));
        // One tick visits one child, so the journal then holds one entry.
        EXPECT_EQ(get(root)->run(), SC_NeedMoreTime);
        get(root)->addChild(leaf("c", {selector ? Fa : Su}));
        // A new order over all three children, drawn before the next run.
        std::vector<StatusCode> got = ticks(root, 3);
        EXPECT_EQ(statusText(got), selector ? "N N F" : "N N S");
        // One entry from the first tick plus three from the new pass over a, b and c.
        EXPECT_EQ(journal().size(), 4u);
    }
}

TEST_F(BTTest, ParallelRunActiveTaskOutsideARunIsHarmless) {
    Handle<BTParallelSequence> seq = node<BTParallelSequence>();
    keep(seq);
    get(seq)->addChild(leaf("a", {Nm}));
    // No pass under way: the position is not within the running list.
    get(seq)->runActiveTask();
    // The final result stays SC_Undefined and no child is run.
    EXPECT_EQ(get(seq)->getFinalResult(), SC_Undefined);
    EXPECT_TRUE(journal().empty());
}

// A child added while a pass is under way takes part from the next tick,
// also while the children before it keep running, which ends no pass.
TEST_F(BTTest, ParallelCompositesRunChildrenAddedWhileTheirChildrenKeepRunning) {
    for (bool selector : {false, true}) {
        SCOPED_TRACE(selector ? "parallel selector" : "parallel sequence");
        journal().clear();
        Handle<BTTask> root = selector ? keep(node<BTParallelSelector>()) : keep(node<BTParallelSequence>());
        get(root)->addChild(leaf("old", {Nm}));
        get(root)->addChild(leaf("old", {Nm}));
        // On the first tick both old children run and keep running.
        EXPECT_EQ(statusText(ticks(root, 1)), "N");
        for (int i = 0; i < 3; ++i)
            get(root)->addChild(leaf("new", {Nm}));
        EXPECT_EQ(statusText(ticks(root, 30)), statusText(std::vector<S>(30, Nm)));
        // Each new child runs on all 30 later ticks: 3 × 30 = 90 entries.
        EXPECT_EQ(std::count(journal().begin(), journal().end(), "new:run"), 3 * 30);
        // Each old child also ran on the first tick: 2 × 31 = 62 entries.
        EXPECT_EQ(std::count(journal().begin(), journal().end(), "old:run"), 2 * 31);
    }
}

TEST_F(BTTest, ChildThatDoesNotResolve) {
    Handle<BTTask> gone = leaf("gone");
    get(gone)->murder();
    // After cremation the handle no longer resolves for any of the six composites below.
    cremateDeadObjects();
    // kind picks one composite type per pass, and 5 falls through to default.
    for (int kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(kind);
        Handle<BTTask> root;
        switch (kind) {
            case 0:
                root = keep(node<BTSequence>());
                break;
            case 1:
                root = keep(node<BTSelector>());
                break;
            case 2:
                root = keep(node<BTRandomSequence>());
                break;
            case 3:
                root = keep(node<BTRandomSelector>());
                break;
            case 4:
                root = keep(node<BTParallelSequence>());
                break;
            default:
                root = keep(node<BTParallelSelector>());
                break;
        }
        get(root)->addChild(gone);
        // Both ticks give the same status "I" from the child that does not resolve.
        EXPECT_EQ(statusText(ticks(root, 2)), "I I");
        get(root)->terminate();
        // Cloning a composite that holds such a child fails with BT_FAILURE and yields no valid
        // handle.
        ErrorReturn<Handle<BTTask>> copy = get(root)->clone();
        EXPECT_EQ(copy.code.getCode(), ErrorCode::BT_FAILURE);
        EXPECT_FALSE(copy.value.isValid());
    }
}

}  // namespace
}  // namespace bttest
