/*
 * Checks the single-child decorators of the behaviour tree. A table puts each child answer through
 * every decorator, and further tests cover the ignored second child, the run limit, the wait timer
 * and the interrupter's pending result. Each test builds nodes through the BTTest fixture and
 * drives them with run or ticks. It then reads the scripted leaf's counters and the journal to see
 * what reached the child.
 */
#include "support/BTTestSupport.h"

#include "ai/bt/BTFailFilter.h"
#include "ai/bt/BTInterrupter.h"
#include "ai/bt/BTInverter.h"
#include "ai/bt/BTLimit.h"
#include "ai/bt/BTUntilFail.h"
#include "ai/bt/BTUntilSucceed.h"
#include "ai/bt/BTWaitTimer.h"

namespace bttest {
namespace {

// One row per decorator; make builds a fresh, kept node of that kind for the row.
struct MappingCase {
    const char* name;
    Handle<BTTask> (*make)(BTTest&);
    // What the decorator answers for a child answering S, F, N, U, I.
    std::vector<S> answers;
};

class BTDecoratorTest : public BTTest {
public:
    // Static so its address fits MappingCase's plain function pointer; the casts hold because rows
    // are only ever called with the running fixture, *this.
    template <class T>
    static Handle<BTTask> make(BTTest& t) {
        return static_cast<BTDecoratorTest&>(t).keep(static_cast<BTDecoratorTest&>(t).node<T>());
    }
};

TEST_F(BTDecoratorTest, ResultMappingTable) {
    const std::vector<MappingCase> cases = {
        {"inverter", &make<BTInverter>, {Fa, Su, Nm, Un, Un}},
        {"fail filter", &make<BTFailFilter>, {Su, Su, Nm, Un, Un}},
        {"until succeed", &make<BTUntilSucceed>, {Su, Nm, Nm, Nm, Nm}},
        {"until fail", &make<BTUntilFail>, {Nm, Fa, Nm, Nm, Nm}},
        {"limit passes through", &make<BTLimit>, {Su, Fa, Nm, Un, In}},
        {"interrupter passes through", &make<BTInterrupter>, {Su, Fa, Nm, Un, In}},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Handle<BTTask> deco = c.make(*this);
        // Without a child: undefined, and nothing runs.
        EXPECT_EQ(get(deco)->run(), SC_Undefined);
        get(deco)->addChild(leaf("x", {Su, Fa, Nm, Un, In}));
        EXPECT_EQ(statusText(ticks(deco, 5)), statusText(c.answers));
        // A child that does not resolve is the one source of SC_InvalidHandle.
        Handle<BTTask> d2 = c.make(*this);
        Handle<BTTask> gone = leaf("gone");
        get(gone)->murder();
        // Cremating removes the murdered leaf, so the decorator is later given a handle that no
        // longer resolves to an object.
        cremateDeadObjects();
        get(d2)->addChild(gone);
        EXPECT_EQ(get(d2)->run(), SC_InvalidHandle);
        // Copying a decorator whose child does not resolve fails as well.
        EXPECT_EQ(get(d2)->clone().code.getCode(), ErrorCode::BT_FAILURE);
    }
}

TEST_F(BTDecoratorTest, SecondChildIsIgnoredAndTerminateReachesOnlyTheChild) {
    Handle<BTTask> deco = keep(node<BTInverter>());
    Handle<BTTask> a = leaf("a", {Su});
    Handle<BTTask> b = leaf("b", {Fa});
    // addChild hands back the handle even for the second child, which the decorator does not keep.
    EXPECT_EQ(get(deco)->addChild(a), a);
    EXPECT_EQ(get(deco)->addChild(b), b);
    EXPECT_EQ(get(deco)->getChildren().size(), 1u);
    get(deco)->terminate();
    // terminate is passed once to the kept child and leaves the decorator itself not terminated.
    EXPECT_FALSE(get(deco)->isTerminated());
    EXPECT_EQ(scripted(a)->terminates, 1);
    // b was never taken as a child, so it is kept like any other parentless node.
    keep(b);
}

TEST_F(BTDecoratorTest, LimitRefusesEverySixthTickAndTerminateStartsOver) {
    Handle<BTLimit> limit = node<BTLimit>();
    keep(limit);
    Handle<BTTask> a = leaf("a", {Nm});
    get(limit)->addChild(a);
    // The child answers N on every run; the sixth tick answers F without running it, so the child
    // runs six times in seven ticks.
    EXPECT_EQ(statusText(ticks(unchecked_handle_cast<BTTask>(limit), 7)), "N N N N N F N");
    EXPECT_EQ(scripted(a)->runs, 6u);
    get(limit)->terminate();
    // terminate zeroes the run count, so the next six ticks are refused again only at the sixth.
    EXPECT_EQ(get(limit)->getRunSoFar(), 0u);
    EXPECT_EQ(statusText(ticks(unchecked_handle_cast<BTTask>(limit), 6)), "N N N N N F");
}

TEST_F(BTDecoratorTest, WaitTimerWaitsForItsDelayPlusOneSecond) {
    Handle<BTWaitTimer> wait = node<BTWaitTimer>();
    keep(wait);
    get(wait)->setWaitTimer(2.0);
    Handle<BTTask> a = leaf("a", {Su, Fa});
    get(wait)->addChild(a);
    Handle<BTTask> root = unchecked_handle_cast<BTTask>(wait);
    // No level above the node: it cannot tell time.
    EXPECT_EQ(get(root)->run(), SC_InvalidHandle);
    get(root)->setTreeParent(entity);
    std::vector<StatusCode> got;
    for (int i = 0; i < 8; ++i) {
        masterFrame(0.5);
        got.push_back(get(root)->run());
    }
    // -0.5, 0, 0.5, 1, 1.5, 2 wait; 2.5 runs the child (success gives N),
    // then its failure passes.
    EXPECT_EQ(statusText(got), "N N N N N N N F");
    EXPECT_EQ(scripted(a)->runs, 2u);
    // A terminate does not make it wait again; a copy does.
    get(root)->terminate();
    masterFrame(0.5);
    EXPECT_EQ(get(root)->run(), SC_Failure);
    // The copy keeps the 2.0 delay but starts its wait afresh, and it needs its own tree parent
    // before it can tell time.
    ErrorReturn<Handle<BTTask>> copy = get(root)->clone();
    ASSERT_TRUE(copy.code.succeeded());
    keep(copy.value);
    get(copy.value)->setTreeParent(entity);
    EXPECT_EQ(get(copy.value)->run(), SC_NeedMoreTime);
    EXPECT_DOUBLE_EQ(checked_handle_cast<BTWaitTimer>(copy.value).lookup()->getWaitTime(), 2.0);
}

TEST_F(BTDecoratorTest, WaitTimerWithDefaultDelayRunsAtTheThirdTick) {
    Handle<BTTask> wait = keep(node<BTWaitTimer>());
    Handle<BTTask> a = leaf("a", {Fa});
    get(wait)->addChild(a);
    get(wait)->setTreeParent(entity);
    std::vector<StatusCode> got;
    // With the default delay the first two 0.5 s frames wait and the third runs the child, whose
    // failure passes through.
    for (int i = 0; i < 3; ++i) {
        masterFrame(0.5);
        got.push_back(get(wait)->run());
    }
    EXPECT_EQ(statusText(got), "N N F");
}

TEST_F(BTDecoratorTest, InterrupterAnswersThePendingResultOnce) {
    Handle<BTInterrupter> irq = node<BTInterrupter>();
    keep(irq);
    Handle<BTTask> a = leaf("a", {Nm});
    get(irq)->addChild(a);
    get(irq)->setResult(SC_Failure);
    EXPECT_EQ(get(irq)->run(), SC_Failure);
    // On the tick that answers the pending result the child is terminated, not run, so it runs
    // only on the two later ticks.
    EXPECT_EQ(joined(journal()), "a:term");
    EXPECT_EQ(get(irq)->run(), SC_NeedMoreTime);
    get(irq)->setResult(SC_Success);
    get(irq)->setResult(SC_Undefined);
    // SC_Undefined replaces the pending SC_Success, so nothing is pending and the child's N passes
    // through.
    EXPECT_EQ(get(irq)->run(), SC_NeedMoreTime);
    EXPECT_EQ(scripted(a)->runs, 2u);
}

}  // namespace
}  // namespace bttest
