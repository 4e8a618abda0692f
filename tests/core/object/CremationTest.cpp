#include "support/ObjectTestSupport.h"

#include "core/object/FrameInProgressScope.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace objtest;

namespace {

class Cremation : public ::testing::Test {
protected:
    void SetUp() override {
        cremateDeadObjects();
        events().clear();
    }
    void TearDown() override {
        cremateDeadObjects();
        events().clear();
    }

    std::vector<std::string> only(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& e : events())
            if (e.rfind(prefix, 0) == 0)
                out.push_back(e);
        return out;
    }
};

TEST_F(Cremation, MurderQueuesRootThenDescendantsInPostOrderAndHooksRunBeforeAnyDestruction) {
    // R has children A and B; A has the child A1.
    Handle<Object> r = up(make("R"));
    Handle<Object> a = up(make("A", r));
    Handle<Object> a1 = up(make("A1", a));
    Handle<Object> b = up(make("B", r));
    Handle<Object> outside = up(make("outside"));
    deref(r).setParent(outside);
    events().clear();

    size_t before = getPendingCremationCount();
    deref(r).murder();
    deref(r).murder();  // already dying: nothing more is queued
    EXPECT_EQ(getPendingCremationCount() - before, 4u);

    // Dying objects still resolve, with the flag set, until the cremation.
    for (Handle<Object> h : {r, a, a1, b}) {
        ASSERT_TRUE(h.lookup());
        EXPECT_TRUE(h.lookup()->isDying());
    }
    EXPECT_FALSE(deref(outside).isDying());

    cremateDeadObjects();

    std::vector<std::string> expected = {"murder R", "murder A1", "murder A", "murder B"};
    EXPECT_EQ(only("murder"), expected);
    // Every hook ran before the first destructor.
    ASSERT_GE(events().size(), 8u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(events()[i].rfind("murder", 0), 0u) << events()[i];
    expected = {"dtor R", "dtor A1", "dtor A", "dtor B"};
    EXPECT_EQ(only("dtor"), expected);

    for (Handle<Object> h : {r, a, a1, b}) {
        EXPECT_FALSE(h.lookup());
        EXPECT_TRUE(h.isValid());  // the id stays; it just resolves to nothing
    }
    EXPECT_TRUE(deref(outside).getChildren().empty());
    // The root is detached first, while its whole subtree still lives; each
    // descendant then leaves its own parent, which for A and B is gone.
    expected = {"moved R by R from outside", "moved A by R from outside", "moved A1 by R from outside",
                "moved B by R from outside", "moved A1 by A1 from A",     "moved A by A from -",
                "moved B by B from -"};
    EXPECT_EQ(only("moved"), expected);
    cleanUp({outside});
}

TEST_F(Cremation, ChildMurderedBeforeItsParentIsQueuedFirst) {
    Handle<Object> p = up(make("P"));
    Handle<Object> c1 = up(make("C1", p));
    Handle<Object> c2 = up(make("C2", p));
    events().clear();

    deref(c1).murder();
    deref(p).murder();
    cremateDeadObjects();
    std::vector<std::string> expected = {"murder C1", "murder P", "murder C2"};
    EXPECT_EQ(only("murder"), expected);
    EXPECT_FALSE(c2.lookup());
}

TEST_F(Cremation, OmnifilicideKillsDescendantsOnlyAndTheChildListEmptiesAtCremation) {
    Handle<Object> p = up(make("P"));
    Handle<Object> c = up(make("C", p));
    Handle<Object> g = up(make("G", c));
    events().clear();

    deref(p).omnifilicide();
    EXPECT_FALSE(deref(p).isDying());
    EXPECT_TRUE(deref(c).isDying());
    EXPECT_TRUE(deref(g).isDying());
    EXPECT_EQ(deref(p).getChildren().size(), 1u);

    cremateDeadObjects();
    std::vector<std::string> expected = {"murder G", "murder C"};
    EXPECT_EQ(only("murder"), expected);
    ASSERT_TRUE(p.lookup());
    EXPECT_TRUE(deref(p).getChildren().empty());
    cleanUp({p});
}

TEST_F(Cremation, ObjectMurderedByAHookWaitsForTheNextCremation) {
    static Handle<Object> victim;
    victim = up(make("victim"));
    Handle<Probe> killer = make("killer");
    killer.lookup()->onMurderHook = [](Probe&) {
        deref(victim).murder();
        // Asking for a cremation from inside one frees nothing now.
        cremateDeadObjects();
    };
    events().clear();

    killer.lookup()->murder();
    cremateDeadObjects();
    EXPECT_FALSE(killer.lookup());
    ASSERT_TRUE(victim.lookup());
    EXPECT_TRUE(deref(victim).isDying());
    EXPECT_EQ(getPendingCremationCount(), 1u);

    cremateDeadObjects();
    EXPECT_FALSE(victim.lookup());
}

// A child under a dying parent, or under a handle that no longer resolves,
// would belong to no tree that anything murders: it would live until exit.
TEST_F(Cremation, NoObjectIsAttachedToADyingOrVanishedParent) {
    Handle<Object> p = up(make("P"));
    Handle<Object> gone = up(make("gone"));
    deref(gone).murder();
    cremateDeadObjects();
    ASSERT_FALSE(gone.lookup());
    deref(p).murder();

    LogCapture log;
    Handle<Object> late = up(make("late", p));
    Handle<Object> orphan = up(make("orphan"));
    deref(orphan).setParent(gone);
    EXPECT_EQ(log.count("setParent refused: the new parent of", Logger_::I_WARNING), 2u);
    EXPECT_TRUE(log.contains("is dying"));
    EXPECT_TRUE(log.contains("does not exist"));
    EXPECT_FALSE(deref(late).getParent().isValid());
    EXPECT_FALSE(deref(orphan).getParent().isValid());
    EXPECT_TRUE(deref(p).getChildren().empty());

    cremateDeadObjects();
    ASSERT_TRUE(late.lookup());
    EXPECT_FALSE(deref(late).isDying());
    cleanUp({late, orphan});
}

// Cremating the children of a parent that lives on takes them out of its
// list in one pass: the survivors keep their order.
TEST_F(Cremation, ALivingParentKeepsItsOtherChildrenInOrder) {
    Handle<Object> p = up(make("P"));
    std::vector<Handle<Object>> kids;
    for (int i = 0; i < 1000; ++i)
        kids.push_back(up(make(nullptr, p)));
    Object::ChildList survivors;
    for (size_t i = 0; i < kids.size(); ++i) {
        if (i % 3 == 0)
            deref(kids[i]).murder();
        else
            survivors.push_back(kids[i]);
    }
    cremateDeadObjects();
    EXPECT_EQ(deref(p).getChildren(), survivors);
    for (size_t i = 0; i < kids.size(); i += 3)
        EXPECT_FALSE(kids[i].lookup());

    deref(p).omnifilicide();
    cremateDeadObjects();
    EXPECT_TRUE(deref(p).getChildren().empty());
    cleanUp({p});
}

// One object alone in the morgue takes the short way; it must end as any
// other: out of its living parent's list, the other children in order.
TEST_F(Cremation, ALoneChildLeavesItsParentsList) {
    Handle<Object> p = up(make("P"));
    Handle<Object> a = up(make("a", p)), b = up(make("b", p)), c = up(make("c", p));
    deref(b).murder();
    cremateDeadObjects();
    EXPECT_FALSE(b.lookup());
    EXPECT_EQ(deref(p).getChildren(), (Object::ChildList{a, c}));
    deref(a).murder();
    cremateDeadObjects();
    EXPECT_EQ(deref(p).getChildren(), (Object::ChildList{c}));
    cleanUp({p});
}

TEST_F(Cremation, CategoryTotalsReturnToTheirFormerValues) {
    AllocationCategory& cat = testCategory();
    AllocationCategory before = cat;
    std::vector<Handle<Object>> made;
    for (int i = 0; i < 10; ++i)
        made.push_back(up(make()));
    EXPECT_EQ(cat.objectCount, before.objectCount + 10);
    for (Handle<Object> h : made)
        deref(h).murder();
    cremateDeadObjects();
    EXPECT_EQ(cat.objectCount, before.objectCount);
    EXPECT_EQ(cat.totalObjectSize, before.totalObjectSize);
    EXPECT_EQ(cat.totalHeaderOverhead, before.totalHeaderOverhead);
    EXPECT_EQ(cat.totalAllocatorOverhead, before.totalAllocatorOverhead);
}

// Frame work holds raw pointers into the tree, so a cremation that a script
// asks for mid-frame is only recorded, and the frame's end performs it.
TEST_F(Cremation, CremationRequestedDuringAFrameWaitsForTheFramesEnd) {
    Handle<Object> h = up(make("h"));
    {
        FrameInProgressScope frame;
        EXPECT_TRUE(FrameInProgressScope::isActive());
        deref(h).murder();
        {
            FrameInProgressScope nested;
            cremateDeadObjects();
        }
        // The nested scope's end is not the frame's end.
        EXPECT_TRUE(h.lookup());
        EXPECT_TRUE(FrameInProgressScope::isCremationRequested());
        cremateDeadObjects();
        EXPECT_TRUE(h.lookup());
    }
    EXPECT_FALSE(FrameInProgressScope::isActive());
    EXPECT_FALSE(FrameInProgressScope::isCremationRequested());
    EXPECT_FALSE(h.lookup());

    // Without a request the frame's end cremates nothing.
    Handle<Object> k = up(make("k"));
    {
        FrameInProgressScope frame;
        deref(k).murder();
    }
    EXPECT_TRUE(k.lookup());
    cremateDeadObjects();
    EXPECT_FALSE(k.lookup());
}

TEST_F(Cremation, AHierarchyHookCannotFreeTheTreeUnderTheWalk) {
    static Handle<Object> doomed;
    struct Mover : Probe {
        void onHierarchyChange(Handle<Object>, Handle<Object>) override {
            if (Object* d = doomed.lookup().get())
                d->murder();
            cremateDeadObjects();
        }
    };
    doomed = up(make("doomed"));
    Handle<Object> parent = up(make("parent"));
    Handle<Object> mover = up(make<Mover>("mover"));
    deref(mover).setParent(parent);
    // Still alive after the walk; the next regular cremation frees it.
    EXPECT_TRUE(doomed.lookup());
    cremateDeadObjects();
    EXPECT_FALSE(doomed.lookup());
    cleanUp({parent});
}

TEST_F(Cremation, ThrowingOnMurderIsLoggedAndCremationGoesOn) {
    Handle<Probe> thrower = make("thrower");
    thrower.lookup()->onMurderHook = [](Probe&) { throw std::runtime_error("hook failed"); };
    Handle<Object> other = up(make("other"));
    LogCapture log;
    thrower.lookup()->murder();
    deref(other).murder();
    cremateDeadObjects();
    EXPECT_FALSE(thrower.lookup());
    EXPECT_FALSE(other.lookup());
    EXPECT_TRUE(log.contains("hook failed"));
}

TEST_F(Cremation, AThrowingConstructorLeavesNothingRegisteredOrCounted) {
    struct Fragile : Object {
        Fragile() { throw std::runtime_error("no"); }
    };
    AllocationCategory& cat = testCategory();
    uint32_t objectsBefore = cat.objectCount;
    size_t registeredBefore = ObjectMap().getObjectCount();
    uint32_t nextBefore = ObjectMap().getNextID();
    EXPECT_THROW(createRegisteredObject<Fragile>(DefaultAllocator(), cat), std::runtime_error);
    EXPECT_EQ(cat.objectCount, objectsBefore);
    EXPECT_EQ(ObjectMap().getObjectCount(), registeredBefore);
    EXPECT_EQ(ObjectMap().getNextID(), nextBefore);
}

TEST_F(Cremation, DeepTreesDieWithoutExhaustingTheStack) {
    const int depth = 100000;
    Handle<Object> root = up(make<OtherProbe>("root"));
    Handle<Object> last = root;
    for (int i = 0; i < depth; ++i)
        last = up(make<OtherProbe>(nullptr, last));
    events().clear();
    deref(root).murder();
    EXPECT_EQ(getPendingCremationCount(), static_cast<size_t>(depth + 1));
    cremateDeadObjects();
    EXPECT_FALSE(root.lookup());
    EXPECT_FALSE(last.lookup());
    events().clear();
}

}  // namespace
