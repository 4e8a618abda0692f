// Components and their managers: attaching through the level, sibling
// lookup, the per-frame pass of SimpleManager, death and detaching, the
// null manager, and the debug-draw collector's walk over a level.

#include "support/LevelTestSupport.h"

#include "core/level/NullManager.h"
#include "core/level/SimpleManager.h"
#include "core/system/GlobalConfigSystem.h"
#include "core/time/TimeSystem.h"
#include "reflection/runtime/IReflectedThing.h"
#include "render/debug/DebugCollectorComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace leveltest;

namespace {

using Log = std::vector<std::string>;

// Fixture over LevelTest whose helpers build entities under a level. Each test here drives the
// "dummy" key, whose manager is expected to be a SimpleManager. The tests expect each LogComponent
// the pass reaches to add its label to LogComponent::log().
class ComponentTest : public LevelTest {
protected:
    // An entity under the level carrying one LogComponent under "dummy".
    Handle<LogComponent> logOn(const char* entityName, const char* label) {
        // The entity is made under the level, and add goes through the level's manager for
        // "dummy". The component is therefore listed under that key and joins that manager's set.
        Handle<LogComponent> c = add<LogComponent>(make(entityName), "dummy");
        get(c)->label = label;
        return c;
    }
    // dynamic_cast gives nullptr if the "dummy" key's manager is of another class. Every caller
    // dereferences the result, so these tests rely on that key being SimpleManager-managed.
    SimpleManager* dummyManager() { return dynamic_cast<SimpleManager*>(manager("dummy")); }
    // Runs one pass of that manager directly, outside the level's own frame scheduling, so each
    // test controls exactly how many passes happen.
    void frame() { dummyManager()->doFrame(); }
};

TEST_F(ComponentTest, AttachingNamesParentsAndListsTheComponentUnderItsManager) {
    Handle<Entity> e = make("Crate");
    Handle<LogComponent> c = add<LogComponent>(e, "dummy");
    LogComponent* comp = get(c);
    ASSERT_NE(comp, nullptr);

    AbstractManager* m = manager("dummy");
    ASSERT_NE(m, nullptr);
    // The component takes the key it was added under as its object name, which is why the path
    // "Crate/dummy" below resolves.
    EXPECT_EQ(comp->getName().view(), "dummy");
    EXPECT_EQ(comp->getParent(), up(e));
    // Comparing ids rather than handles checks that the component's back-reference and the
    // manager's own handle name the same object.
    EXPECT_EQ(comp->getManager().getId(), m->getHandle().getId());
    EXPECT_EQ(get(e)->getComponent(str("dummy")).getId(), c.getId());
    // The count is 1 because the manager keeps a set, so a component appears in it at most once
    // (see SetHoldsEachComponentOnceAndIgnoresUnknownRemovals).
    EXPECT_EQ(dummyManager()->getComponents().count(unchecked_handle_cast<SimpleComponent>(c)), 1u);
    // Object paths reach the component through its key.
    EXPECT_EQ(getObjectByPath(str("Crate/dummy"), up(level)), up(c));

    // Siblings by key; missing keys and components without an entity give
    // the invalid handle.
    Handle<AbstractComponent> t = get(e)->addComponent(str("transform"), str("TransformComponent"));
    // The class-name form must have found both the class and a manager for "transform", or lookup
    // fails here.
    ASSERT_TRUE(t.lookup());
    EXPECT_EQ(comp->getSibling(str("transform")), t);
    EXPECT_FALSE(comp->getSibling(str("physics")).isValid());
    // The sibling's manager is built on demand by the addComponent above and resolves to a live
    // manager that is not dying.
    EXPECT_FALSE(get(t)->getManager().lookup()->isDying());
}

// The key list keeps only the first component under a key. The second is still built, named,
// parented and handed to the manager, so the entity has two children and both run.
TEST_F(ComponentTest, SecondComponentUnderATakenKeyRunsButTheFirstStaysListed) {
    Handle<Entity> e = make("Twin");
    Handle<LogComponent> first = add<LogComponent>(e, "dummy");
    Handle<LogComponent> second = add<LogComponent>(e, "dummy");
    get(first)->label = "first";
    get(second)->label = "second";

    ASSERT_TRUE(second.lookup());
    EXPECT_EQ(get(second)->getName().view(), "dummy");
    EXPECT_EQ(get(second)->getParent(), up(e));
    EXPECT_EQ(get(e)->getChildren().size(), 2u);
    // Both the entity's lookup and the second component's own sibling lookup answer the first
    // component.
    EXPECT_EQ(get(e)->getComponent(str("dummy")).getId(), first.getId());
    EXPECT_EQ(get(second)->getSibling(str("dummy")).getId(), first.getId());

    frame();
    // Labels come in pass order, which is creation order: first, then second.
    EXPECT_EQ(LogComponent::log(), (Log{"first", "second"}));
}

TEST_F(ComponentTest, PassVisitsComponentsInCreationOrderWhateverTheirEntities) {
    Handle<Entity> late = make("Late");
    logOn("A", "A");
    logOn("B", "B");
    Handle<LogComponent> c = add<LogComponent>(late, "dummy");  // an older entity, a newer component
    get(c)->label = "C";

    // Two passes give the same order twice, so the order does not depend on anything the first
    // pass changed.
    frame();
    frame();
    // C's component was created last, so it runs last, although its entity "Late" was made before
    // A and B.
    EXPECT_EQ(LogComponent::log(), (Log{"A", "B", "C", "A", "B", "C"}));
}

TEST_F(ComponentTest, ComponentAddedDuringThePassRunsLaterInTheSamePass) {
    Handle<LogComponent> a = logOn("A", "A");
    // An older component that joins the manager only during the pass: its id
    // lies between A's and B's.
    Handle<LogComponent> older = construct<LogComponent>(defaultAllocationCategory);
    extraRoots.push_back(up(older));
    get(older)->label = "older";
    Handle<LogComponent> b = logOn("B", "B");

    get(a)->target = up(older);
    get(a)->action = [](LogComponent& self) {
        // Joins the manager with no entity while A is being visited. Its id is above A's, so the
        // pass, which goes on in id order, still reaches it in this pass.
        self.getManager().lookup()->addComponentToManager(unchecked_handle_cast<AbstractComponent>(self.target),
                                                          Handle<Entity>());
        // Clearing the action makes it a one-shot, so a later pass would not add it again.
        self.action = nullptr;
    };
    // The last component of the pass makes a new one (the newest id).
    get(b)->target = up(make("Spawner"));
    get(b)->action = [](LogComponent& self) {
        // target holds the spawner entity; casting it back lets the component be added through the
        // ordinary entity path.
        Entity* spawner = unchecked_handle_cast<Entity>(self.target).lookup().get();
        // Added while B is being visited; its id is the newest, above B's, so the same pass
        // reaches it last.
        Handle<LogComponent> spawned = spawner->addComponent<LogComponent>(String::copyFrom("dummy"));
        spawned.lookup()->label = "spawned";
        self.action = nullptr;
    };

    frame();
    // "older" runs between A and B by its id, and "spawned" runs after B; nothing is skipped or
    // run twice.
    EXPECT_EQ(LogComponent::log(), (Log{"A", "older", "B", "spawned"}));
}

TEST_F(ComponentTest, ComponentsRemovedDuringThePassAreNotVisitedAfterwards) {
    Handle<LogComponent> a = logOn("A", "A");
    Handle<LogComponent> b = logOn("B", "B");
    logOn("C", "C");
    // A takes off B (the very next one) and then itself (the one being
    // visited); the pass goes on with C.
    get(a)->target = up(b);
    get(a)->action = [](LogComponent& self) {
        // Takes B off its entity and out of the manager at once, before the pass reaches it.
        self.getManager().lookup()->removeComponentFromEntity(unchecked_handle_cast<AbstractComponent>(self.target));
        // On A's entity the only "dummy" entry is A, so this removes the component currently being
        // visited.
        self.getManager().lookup()->removeComponentFromEntity(self.getSibling(String::copyFrom("dummy")));
        self.action = nullptr;
    };

    frame();
    // B was removed before its turn and is not visited; removing the current component does not
    // stop the pass from going on to C.
    EXPECT_EQ(LogComponent::log(), (Log{"A", "C"}));
    // Only C remains held, because removal takes effect in the manager immediately rather than at
    // cremation.
    EXPECT_EQ(dummyManager()->getComponents().size(), 1u);
}

TEST_F(ComponentTest, ComponentMurderedDuringThePassStillRunsUntilCremation) {
    Handle<LogComponent> a = logOn("A", "A");
    Handle<LogComponent> b = logOn("B", "B");
    Handle<LogComponent> c = logOn("C", "C");
    // The transform sibling gives a second component on C's entity, through which the entity's key
    // list is read after C is gone.
    Handle<Entity> entityOfC = unchecked_handle_cast<Entity>(get(c)->getParent());
    Handle<AbstractComponent> sibling = get(entityOfC)->addComponent(str("transform"), str("TransformComponent"));
    get(a)->target = up(c);
    get(a)->action = [](LogComponent& self) {
        // murder only marks C dying; C stays in the manager's set.
        self.target.lookup()->murder();
        self.action = nullptr;
    };

    frame();
    // C still runs in this pass, although it was murdered earlier in the same pass.
    EXPECT_EQ(LogComponent::log(), (Log{"A", "B", "C"}));
    EXPECT_TRUE(get(c)->isDying());

    // Cremation destroys dying objects. From here on C's handle no longer resolves, and the
    // manager no longer holds it.
    cremateDeadObjects();
    EXPECT_FALSE(c.lookup());
    EXPECT_EQ(dummyManager()->getComponents().count(unchecked_handle_cast<SimpleComponent>(c)), 0u);
    // The entity keeps its entry; the handle no longer resolves.
    EXPECT_EQ(get(sibling)->getSibling(str("dummy")).getId(), c.getId());
    EXPECT_FALSE(get(sibling)->getSibling(str("dummy")).lookup());

    LogComponent::log().clear();
    // The next pass runs only A and B. A's action was cleared, so nothing is murdered again.
    frame();
    EXPECT_EQ(LogComponent::log(), (Log{"A", "B"}));
    EXPECT_TRUE(b.lookup());
}

TEST_F(ComponentTest, PassPassesOverIdsThatAreGoneOrNotPerFrameComponents) {
    logOn("A", "A");
    SimpleManager* m = dummyManager();
    // A component of another class, and an id nothing is registered under.
    Handle<PlainComponent> plain = construct<PlainComponent>(defaultAllocationCategory);
    extraRoots.push_back(up(plain));
    // The manager takes a component of another class into its set, but the pass does not call it.
    m->addComponentToManager(unchecked_handle_cast<AbstractComponent>(plain), Handle<Entity>());
    // This object is murdered and cremated before it is added, so the set holds an id that
    // resolves to nothing.
    Handle<Object> gone = up(construct<PlainComponent>(defaultAllocationCategory));
    gone.lookup()->murder();
    cremateDeadObjects();
    m->addComponentToManager(unchecked_handle_cast<AbstractComponent>(gone), Handle<Entity>());
    logOn("B", "B");

    // The four ids are A, plain, the gone id and B, yet only the two LogComponents are called.
    EXPECT_EQ(m->getComponents().size(), 4u);
    frame();
    EXPECT_EQ(LogComponent::log(), (Log{"A", "B"}));
}

TEST_F(ComponentTest, SetHoldsEachComponentOnceAndIgnoresUnknownRemovals) {
    Handle<LogComponent> a = logOn("A", "A");
    SimpleManager* m = dummyManager();
    // Adding A a second time leaves one entry.
    m->addComponentToManager(unchecked_handle_cast<AbstractComponent>(a), Handle<Entity>());
    EXPECT_EQ(m->getComponents().size(), 1u);
    // An entity handle cast to a component handle was never in the set, so removing it changes
    // nothing.
    m->removeComponentFromManager(unchecked_handle_cast<AbstractComponent>(make("NotAComponent")), Handle<Entity>());
    EXPECT_EQ(m->getComponents().size(), 1u);
    frame();
    EXPECT_EQ(LogComponent::log(), (Log{"A"}));
}

TEST_F(ComponentTest, DestroyComponentMurdersOnASimpleManagerAndDoesNothingOnANullManager) {
    Handle<LogComponent> a = logOn("A", "A");
    dummyManager()->destroyComponent(unchecked_handle_cast<AbstractComponent>(a));
    EXPECT_TRUE(get(a)->isDying());
    frame();  // still held, still called until cremated
    EXPECT_EQ(LogComponent::log(), (Log{"A"}));
    cremateDeadObjects();
    // Cremation takes the destroyed component out of the set, leaving it empty.
    EXPECT_TRUE(dummyManager()->getComponents().empty());

    Handle<Entity> e = make("Persisting");
    // The "persist" key's manager is checked below to be a NullManager.
    Handle<AbstractComponent> p = get(e)->addComponent(str("persist"), str("PlainComponent"));
    AbstractManager* null = manager("persist");
    ASSERT_NE(dynamic_cast<NullManager*>(null), nullptr);
    // Attached like any other component, but not kept by the manager.
    EXPECT_EQ(get(p)->getName().view(), "persist");
    EXPECT_EQ(get(p)->getParent(), up(e));
    EXPECT_EQ(get(p)->getManager().getId(), null->getHandle().getId());
    // On a NullManager, destroyComponent leaves the component alive and not dying.
    null->destroyComponent(p);
    EXPECT_FALSE(get(p)->isDying());
}

TEST_F(ComponentTest, ExplicitRemovalTakesTheComponentOffAtOnceAndCremationRepeatsHarmlessly) {
    Handle<LogComponent> a = logOn("A", "A");
    Handle<Entity> e = unchecked_handle_cast<Entity>(get(a)->getParent());
    // removeComponentFromEntity acts at once, without waiting for cremation.
    dummyManager()->removeComponentFromEntity(unchecked_handle_cast<AbstractComponent>(a));

    EXPECT_TRUE(get(a)->isDying());
    EXPECT_FALSE(get(a)->getParent().isValid());
    EXPECT_TRUE(get(e)->getChildren().empty());
    EXPECT_TRUE(dummyManager()->getComponents().empty());
    // The entity's key list still names the removed component's id; only the parent link, the
    // children and the manager set are cleared.
    EXPECT_EQ(get(e)->getComponent(str("dummy")).getId(), a.getId());

    cremateDeadObjects();
    EXPECT_FALSE(a.lookup());
    EXPECT_TRUE(e.lookup());
    frame();
    // Nothing is held any more, so the pass logs nothing.
    EXPECT_TRUE(LogComponent::log().empty());
}

TEST_F(ComponentTest, MurderingAnEntityTakesItsComponentsOutOfTheirManagers) {
    Handle<Entity> e = make("Doomed");
    add<LogComponent>(e, "dummy");
    Handle<AbstractComponent> t = get(e)->addComponent(str("transform"), str("TransformComponent"));
    logOn("Survivor", "survivor");

    get(e)->murder();
    // Murdering the entity marks its components dying too; their manager entries go at cremation.
    EXPECT_TRUE(get(t)->isDying());
    cremateDeadObjects();
    EXPECT_FALSE(t.lookup());
    // Only the survivor's component is left in the dummy manager.
    EXPECT_EQ(dummyManager()->getComponents().size(), 1u);
    frame();
    EXPECT_EQ(LogComponent::log(), (Log{"survivor"}));
}

TEST_F(ComponentTest, BareComponentHasNoEntityAndNoManager) {
    // Building through the reflection record gives a component that was never attached, so it has
    // no parent and no manager.
    ReflectorPtr type = AbstractComponent::staticType;
    Handle<AbstractComponent> bare =
        unchecked_handle_cast<AbstractComponent>(type->construct(defaultAllocationCategory));
    AbstractComponent* c = get(bare);
    ASSERT_NE(c, nullptr);
    extraRoots.push_back(up(bare));

    EXPECT_FALSE(c->getParent().isValid());
    EXPECT_FALSE(c->getManager().isValid());
    EXPECT_FALSE(c->getSibling(str("transform")).isValid());
    // With no manager to detach from, onMurder does not murder the component; compare the attached
    // case in MembersCalledByNameDispatchToTheObjectsOwnClass.
    c->onMurder();
    EXPECT_FALSE(c->isDying());
}

TEST_F(ComponentTest, MembersCalledByNameDispatchToTheObjectsOwnClass) {
    Handle<LogComponent> a = logOn("A", "A");
    // The level calls a manager's doFrame this way every frame.
    ErrorReturn<Variant> r = get(level)->getManager(str("dummy")).lookup()->bind(str("doFrame"))->call();
    // bind finds doFrame by name on the manager's runtime class, so SimpleManager's pass runs and
    // A logs.
    EXPECT_TRUE(r.code.succeeded());
    EXPECT_EQ(LogComponent::log(), (Log{"A"}));

    // onMurder by name detaches at once, and so murders the component.
    r = get(a)->bind(str("onMurder"))->call();
    EXPECT_TRUE(r.code.succeeded());
    EXPECT_TRUE(get(a)->isDying());
    // Detaching by onMurder also took the component out of the manager's set.
    EXPECT_TRUE(dummyManager()->getComponents().empty());
}

TEST_F(ComponentTest, OnlyComponentClassesAreBuiltByManagers) {
    Handle<Entity> e = make("Host");
    manager("dummy");  // made first, so that only components could be counted below
    // An unchanged object count shows that neither refused call leaves a new object behind.
    const size_t before = ObjectMap().getObjectCount();
    LogCapture logged;
    // MapRootEntity is a class but not a component class, so the level refuses to build it and
    // logs why.
    EXPECT_FALSE(get(e)->addComponent(str("dummy"), str("MapRootEntity")).isValid());
    // A null class record is refused the same way through the record form.
    EXPECT_FALSE(get(e)->addComponentRP(str("dummy"), ReflectorPtr()).isValid());
    EXPECT_EQ(ObjectMap().getObjectCount(), before);
    EXPECT_TRUE(logged.contains("is not a component class"));
    EXPECT_TRUE(get(e)->getChildren().empty());
}

TEST_F(ComponentTest, FrameTimeInMillisecondsCutsOffAtATenthOfAMillisecond) {
    // frameTime is kept for managers that measure themselves; nothing in the
    // engine assigns it, so a subclass sets it here.
    struct TimedManager : SimpleManager {
        void setFrameTime(TimerTicks t) { frameTime = t; }
    };
    // The manager is made directly rather than through a level's getManager; only its timing is
    // read.
    Handle<TimedManager> h = unchecked_handle_cast<TimedManager>(
        createRegisteredObject<TimedManager>(DefaultAllocator(), defaultAllocationCategory));
    extraRoots.push_back(up(h));
    TimedManager* m = get(h);

    TimeSystem* time = getSystemDeref<TimeSystem>();
    ASSERT_NE(time, nullptr);
    // checkTPS fills the ticks-per-second cache. tps must be positive for the divisions below to
    // mean anything.
    time->checkTPS();
    const TimerTicks tps = time->getTicksPerSecondCache();
    ASSERT_GT(tps, 0);

    EXPECT_EQ(m->getFrameTimeMS(), 0.0f);
    m->setFrameTime(tps / 10000);  // exactly 0.1 ms
    EXPECT_EQ(m->getFrameTime(), tps / 10000);
    // Exactly a tenth of a millisecond still reads as 0, so the cut-off includes that value
    // itself.
    EXPECT_EQ(m->getFrameTimeMS(), 0.0f);
    m->setFrameTime(tps / 50);  // 20 ms
    // tps/50 ticks is 1/50 s, which is 20 ms; EXPECT_NEAR allows for float rounding.
    EXPECT_NEAR(m->getFrameTimeMS(), 20.0f, 1e-3f);
    m->setFrameTime(-tps);
    // A negative time reads as 0 rather than as a negative duration.
    EXPECT_EQ(m->getFrameTimeMS(), 0.0f);
}

// ---- the debug-draw collector's walk ------------------------------------------

class CollectorWalkTest : public ComponentTest {
protected:
    // Debug drawing is switched on in the global config before the collector is added under
    // "debugDrawCollector" on its own entity.
    void SetUp() override {
        ComponentTest::SetUp();
        config = getSystemDeref<GlobalConfigSystem>();
        ASSERT_NE(config, nullptr);
        config->setDebugDrawEnabled(true);
        collectorEntity = make("Debug");
        collector = add<DebugCollectorComponent>(collectorEntity, "debugDrawCollector");
        ASSERT_TRUE(collector.lookup());
    }
    // The global config and the level resolver outlive the test, so both flags and the resolver
    // are reset before the base teardown. Later tests then start from the defaults.
    void TearDown() override {
        config->setDebugDrawEnabled(false);
        config->setDebugDrawSystemsOnly(false);
        setCurrentLevelResolver(nullptr);
        ComponentTest::TearDown();
    }
    // Each plain component sits on a new entity under parent, keyed "persist"; the tests read its
    // debugDraws counter and lastCollector.
    Handle<PlainComponent> plainOn(Handle<Object> parent, const char* name) {
        return add<PlainComponent>(make(name, parent), "persist");
    }

    GlobalConfigSystem* config = nullptr;
    Handle<Entity> collectorEntity;
    Handle<DebugCollectorComponent> collector;
};

TEST_F(CollectorWalkTest, WalksTheLevelButNotItsSubLevels) {
    Handle<PlainComponent> top = plainOn(up(level), "Top");
    Handle<Entity> parent = make("Parent");
    Handle<PlainComponent> deep = plainOn(up(parent), "Deep");
    // A Coordinator parented under the level is a sub-level, and the walk stops at it.
    Handle<Coordinator> sub = construct<Coordinator>(defaultAllocationCategory);
    get(sub)->setParent(up(level));
    Handle<PlainComponent> inSub = plainOn(up(sub), "InSub");

    // One pass of the collector's manager asks each plain component in the level once, including
    // those on nested entities.
    manager("debugDrawCollector")->doFrame();
    EXPECT_EQ(get(top)->debugDraws, 1);
    EXPECT_EQ(get(deep)->debugDraws, 1);
    // Each asked component records which collector asked it.
    EXPECT_EQ(get(top)->lastCollector, up(collector));
    EXPECT_EQ(get(inSub)->debugDraws, 0);

    // Off: nobody is asked.
    config->setDebugDrawEnabled(false);
    manager("debugDrawCollector")->doFrame();
    // With debug drawing off, the counter stays at 1.
    EXPECT_EQ(get(top)->debugDraws, 1);

    // Systems only: the level's objects are left out.
    config->setDebugDrawEnabled(true);
    config->setDebugDrawSystemsOnly(true);
    manager("debugDrawCollector")->doFrame();
    EXPECT_EQ(get(top)->debugDraws, 1);
}

// Kept at namespace scope so that the captureless lambda below can read it.
Handle<Object> currentLevelForTest;

TEST_F(CollectorWalkTest, OnlyTheCurrentLevelsCollectorWalksTheSystems) {
    // An object in the system tree, and a second level with its own collector.
    Handle<PlainComponent> inSystems = construct<PlainComponent>(defaultAllocationCategory);
    get(inSystems)->setParent(SystemSystem::getInstance()->getHandle());
    Handle<PlainComponent> top = plainOn(up(level), "Top");
    Handle<Coordinator> other = construct<Coordinator>(defaultAllocationCategory);
    extraRoots.push_back(up(other));
    Handle<Entity> otherDebug = make("OtherDebug", up(other));
    add<DebugCollectorComponent>(otherDebug, "debugDrawCollector");

    currentLevelForTest = up(level);
    // The resolver tells collectors which level is current; only that level's collector walks the
    // system tree.
    setCurrentLevelResolver([] { return currentLevelForTest; });
    get(get(other)->getManager(str("debugDrawCollector")))->doFrame();
    EXPECT_EQ(get(inSystems)->debugDraws, 0);
    manager("debugDrawCollector")->doFrame();
    EXPECT_EQ(get(inSystems)->debugDraws, 1);
    EXPECT_EQ(get(top)->debugDraws, 1);

    // Systems only: the level is skipped, the systems are still walked.
    config->setDebugDrawSystemsOnly(true);
    manager("debugDrawCollector")->doFrame();
    // In systems-only mode the system object is asked again, while the level's plain component is
    // not.
    EXPECT_EQ(get(inSystems)->debugDraws, 2);
    EXPECT_EQ(get(top)->debugDraws, 1);
}

}  // namespace
