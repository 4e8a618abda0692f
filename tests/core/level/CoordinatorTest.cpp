// The level coordinator: its manager registry, the managers and timers it
// creates, its frame time, finding maps, and the checks on level names.

#include "support/FrameTestSupport.h"

#include "core/level/TransformComponent.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/Reflection.h"
#include "reflection/runtime/SavedArguments.h"
#include "reflection/runtime/Variant.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

using namespace frametest;

namespace {

// One expected row of the level's manager registry; runOnStop is compared only when priority is
// not -1.
struct Registration {
    std::string key;
    std::string managerClass;
    int priority;  // -1: no updater
    bool runOnStop;
};

// The level's registry, in registration order.
const std::vector<Registration> expectedRegistry = {
    {"editorProperties", "NullManager", -1, false},
    {"grid", "NullManager", -1, false},
    {"interactCounter", "NullManager", -1, false},
    {"light", "NullManager", -1, false},
    {"persist", "NullManager", -1, false},
    {"postOffice", "NullManager", -1, false},
    {"scriptedEvent", "NullManager", -1, false},
    {"transform", "NullManager", -1, false},
    {"trigger", "NullManager", -1, false},
    {"viewer", "NullManager", -1, false},
    {"cursor", "SimpleManager", 120, true},
    {"tvlogo", "SimpleManager", 120, true},
    {"editor", "SimpleManager", 150, false},
    {"player", "SimpleManager", 200, false},
    {"interpolator", "SimpleManager", 400, false},
    {"director", "SimpleManager", 500, false},
    {"sound", "SoundManager", 1000, true},
    {"behaviors", "SimpleManager", 2500, false},
    {"dummy", "SimpleManager", 2750, false},
    {"physics", "PhysicsManager", 3000, false},
    {"boundingVolume", "BoundingVolumeManager", 3001, true},
    {"partitioning", "PartitioningManager", 3002, false},
    {"parentFollower", "SimpleManager", 3005, true},
    {"screenSpaceHelper", "SimpleManager", 3004, true},
    {"form", "SimpleManager", 4000, true},
    {"console", "SimpleManager", 5000, true},
    {"scriptedSequence", "SimpleManager", 6750, false},
    {"path", "PathManager", 7000, false},
    {"steering", "SimpleManager", 8000, false},
    {"heightMap", "SimpleManager", 8250, false},
    {"flocking", "SimpleManager", 8500, false},
    {"flowInfluence", "SimpleManager", 8750, false},
    {"flowMovement", "SimpleManager", 8900, false},
    {"mapData", "SimpleManager", 9000, false},
    {"objectGroup", "ObjectGroupManager", 9800, false},
    {"hud", "SimpleManager", 9850, false},
    {"menu", "SimpleManager", 9900, true},
    {"button", "SimpleManager", 10000, true},
    {"tutorial", "SimpleManager", 11000, false},
    {"debugDrawCollector", "SimpleManager", 9999999, true},
    {"graphics2", "GraphicsManager2", 10000000, true},
};

class CoordinatorTest : public FrameTest {};

TEST_F(CoordinatorTest, RegistersTheFortyOneKeysOfALevel) {
    Handle<Coordinator> level = newLevel();
    const Coordinator::ManagerClassMap& registry = get(level)->getManagerClasses();
    // The sizes must match before both lists are indexed by i.
    ASSERT_EQ(registry.size(), expectedRegistry.size());
    for (size_t i = 0; i < registry.size(); ++i) {
        const Registration& want = expectedRegistry[i];
        // The registry keeps key/descriptor pairs in registration order, not sorted by priority:
        // parentFollower at 3005 comes before screenSpaceHelper at 3004.
        const auto& [key, desc] = registry[i];
        SCOPED_TRACE(want.key);
        EXPECT_EQ(key.view(), want.key);
        // The descriptor repeats its own key.
        EXPECT_EQ(desc.key.view(), want.key);
        ASSERT_TRUE(desc.type);
        EXPECT_EQ(desc.type->getName().view(), want.managerClass);
        if (want.priority < 0) {
            // A null-managed key has no updater, so nothing is scheduled for it.
            EXPECT_TRUE(desc.updaters.empty());
            continue;
        }
        // The renderer draws the world and the screen at two priorities,
        // so a sub-level's world lands between the two.
        const bool graphics = std::string_view(want.key) == "graphics2";
        ASSERT_EQ(desc.updaters.size(), graphics ? 2u : 1u);
        EXPECT_EQ(desc.updaters[0].method_name.view(), graphics ? "doWorldFrame" : "doFrame");
        EXPECT_EQ(desc.updaters[0].priority, want.priority);
        EXPECT_EQ(desc.updaters[0].runOnStop, want.runOnStop);
        if (graphics) {
            EXPECT_EQ(desc.updaters[1].method_name.view(), "doScreenFrame");
            // For graphics2 the screen frame runs at 10000000 + 1 = 10000001 and is expected to
            // run on stop.
            EXPECT_EQ(desc.updaters[1].priority, want.priority + 1);
            EXPECT_TRUE(desc.updaters[1].runOnStop);
        }
    }
    // Nothing is created before it is asked for.
    EXPECT_TRUE(get(level)->getManagers().empty());
    EXPECT_TRUE(get(level)->getManagerUpdaters().empty());
    // A new level starts in LOOP_RUN with no sub-coordinator.
    EXPECT_EQ(get(level)->getLoopState(), Coordinator::LOOP_RUN);
    EXPECT_FALSE(get(level)->getSubCoordinator().isValid());
}

TEST_F(CoordinatorTest, OnlyTheFourLoopStatesAreTaken) {
    Handle<Coordinator> level = newLevel();
    Coordinator* c = get(level);
    LogLines log;
    c->setLoopState(Coordinator::LOOP_STEP);
    for (int32_t bad : {99, -1, 4})
        c->setLoopState(static_cast<Coordinator::LoopControlState>(bad));
    EXPECT_EQ(c->getLoopState(), Coordinator::LOOP_STEP);
    EXPECT_EQ(log.count("is no loop state", Logger_::I_WARNING), 3u);

    // Through reflection, a value beyond 32 bits is refused, not cut to its
    // low bits (2**40 would read as LOOP_ALL_STOP).
    EXPECT_FALSE(c->setPropertyValue(str("loopState"), Variant(int64_t(1) << 40)).succeeded());
    // The refused set leaves LOOP_STEP in place.
    EXPECT_EQ(c->getLoopState(), Coordinator::LOOP_STEP);
    // A value in range, set through the same property, is taken.
    EXPECT_TRUE(c->setPropertyValue(str("loopState"), Variant(int64_t(Coordinator::LOOP_STOP))).succeeded());
    EXPECT_EQ(c->getLoopState(), Coordinator::LOOP_STOP);
}

TEST_F(CoordinatorTest, RegistrationKeepsTheFirstAndRefusesWhatIsNoManager) {
    Handle<Coordinator> level = newLevel();
    Coordinator* c = get(level);
    size_t before = c->getManagerClasses().size();
    ReflectorPtr simple = Reflection().getType(str("SimpleManager"));

    // Again, by every form: the first registration stays.
    c->addNullManager(str("cursor"));
    // "transform" is already a NullManager key, so registering a SimpleManager class under it
    // changes nothing.
    c->addManagerClass(str("transform"), simple, 5, true);
    c->addManagerClass(str("player"), simple, str("somethingElse"), 7);
    EXPECT_EQ(c->getManagerClasses().size(), before);
    // Index 7 of the registry is "transform", which keeps its NullManager class.
    EXPECT_EQ(c->getManagerClasses()[7].second.type->getName().view(), "NullManager");

    LogLines log;
    // TimeKeeper is a class but not a manager class, and a null record is no class at all. Each is
    // refused with one error, and nothing is added.
    c->addManagerClass(str("clock"), ReflectorPtr(TimeKeeper::staticType), 10);
    c->addManagerClass(str("nothing"), ReflectorPtr(), 10);
    EXPECT_EQ(c->getManagerClasses().size(), before);
    EXPECT_EQ(log.count("is not a manager class", Logger_::I_ERROR), 2u);

    // New keys, through the reflected members as a script would.
    ReflectorPtr addNull = Coordinator::staticType->getMember(str("addNullManager"));
    ReflectorPtr add = Coordinator::staticType->getMember(str("addManagerClass"));
    ASSERT_TRUE(addNull && add);
    // The receiving object goes first, then the member's own argument.
    EXPECT_TRUE(addNull->call(up(level), str("scripted")).code.succeeded());
    // Five slots, in order: receiver, key, class, priority and runOnStop.
    SavedArguments args(5);
    args[0] = up(level);
    args[1] = str("custom");
    args[2] = simple;
    args[3] = 4500;
    args[4] = true;
    EXPECT_TRUE(add->do_call(args).code.succeeded());
    ASSERT_EQ(c->getManagerClasses().size(), before + 2);
    // New keys are appended after the built-in ones, in call order.
    EXPECT_EQ(c->getManagerClasses()[before].first.view(), "scripted");
    const Coordinator::ManagerDesc& custom = c->getManagerClasses()[before + 1].second;
    EXPECT_EQ(custom.key.view(), "custom");
    ASSERT_EQ(custom.updaters.size(), 1u);
    // A class registered this way gets one doFrame updater with the given priority and flag.
    EXPECT_EQ(custom.updaters[0].method_name.view(), "doFrame");
    EXPECT_EQ(custom.updaters[0].priority, 4500);
    EXPECT_TRUE(custom.updaters[0].runOnStop);
}

TEST_F(CoordinatorTest, AManagerIsMadeOnceNamedKeyedAndScheduled) {
    Handle<Coordinator> level = newLevel();
    Coordinator* c = get(level);
    // The manager is built on the first getManager for its key.
    Handle<AbstractManager> cursor = c->getManager(str("cursor"));
    AbstractManager* m = get(cursor);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getType()->getName().view(), "SimpleManager");
    // The name is the key followed by "Manager", and that name is also its path under the level.
    EXPECT_EQ(m->getName().view(), "cursorManager");
    EXPECT_EQ(m->getKey().view(), "cursor");
    EXPECT_EQ(m->getParent(), up(level));
    // A second call answers the same handle rather than building a new manager.
    EXPECT_EQ(c->getManager(str("cursor")), cursor);
    EXPECT_EQ(getObjectByPath(str("cursorManager"), up(level)), up(cursor));

    // Building the manager schedules its updaters; cursor has one, at priority 120, run on stop.
    ASSERT_EQ(c->getManagerUpdaters().size(), 1u);
    const Updater& u = *c->getManagerUpdaters().begin();
    EXPECT_EQ(u.updaterName.view(), "cursorManager");
    EXPECT_EQ(u.priority, 120);
    EXPECT_TRUE(u.runOnStop);

    // A null-managed key gets its manager but no updater.
    Handle<AbstractManager> transform = c->getManager(str("transform"));
    ASSERT_TRUE(transform.lookup());
    EXPECT_EQ(get(transform)->getType()->getName().view(), "NullManager");
    // The NullManager adds a manager but no updater, so there is 1 updater and there are 2
    // managers.
    EXPECT_EQ(c->getManagerUpdaters().size(), 1u);
    EXPECT_EQ(c->getManagers().size(), 2u);
}

TEST_F(CoordinatorTest, ADeadManagerIsNotRemadeAndAnUnknownKeyGivesNothing) {
    Handle<Coordinator> level = newLevel();
    Coordinator* c = get(level);
    Handle<AbstractManager> menu = c->getManager(str("menu"));
    get(menu)->murder();
    cremateDeadObjects();
    EXPECT_FALSE(menu.lookup());
    // After cremation, getManager answers the old, dead handle rather than building again, and its
    // updater entry stays.
    EXPECT_EQ(c->getManager(str("menu")), menu);
    EXPECT_EQ(c->getManagerUpdaters().size(), 1u);

    // A component asked for under the dead manager's key is not made.
    Handle<Entity> e = newEntity(up(level), "E");
    // A component under a key whose manager is dead is not built.
    EXPECT_FALSE(get(e)->addComponent<TraceComponent>(str("menu")).isValid());

    LogLines log;
    // An unknown key gives an invalid handle and logs one error.
    EXPECT_FALSE(c->getManager(str("noSuchKey")).isValid());
    EXPECT_EQ(log.count("no manager is registered for the key \"noSuchKey\"", Logger_::I_ERROR), 1u);
    EXPECT_FALSE(get(e)->addComponent<TraceComponent>(str("noSuchKey")).isValid());
}

TEST_F(CoordinatorTest, TimersAreMadeOnFirstUseAndRemadeInTheirPlace) {
    Handle<Coordinator> level = newLevel();
    Coordinator* c = get(level);
    // Timers are made under the level on the first getTimer for a name.
    TimeKeeper* slow = c->getTimer(str("slow"));
    ASSERT_NE(slow, nullptr);
    EXPECT_EQ(slow->getParent(), up(level));
    EXPECT_EQ(c->getTimer(str("slow")), slow);
    // The handle form and the pointer form reach the same timer.
    Handle<TimeKeeper> master = c->getTimerHandle(str("master"));
    EXPECT_EQ(get(master), c->getTimer(str("master")));

    Handle<TimeKeeper> oldSlow = slow->getTypedHandle();
    slow->murder();
    EXPECT_EQ(c->getTimer(str("slow")), get(oldSlow));  // murdered, not yet gone
    cremateDeadObjects();
    // After cremation the name is made again, with a new handle.
    TimeKeeper* again = c->getTimer(str("slow"));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->getTypedHandle(), oldSlow);
    // The remade timer takes the old one's slot at index 0, ahead of master at index 1.
    ASSERT_EQ(c->getTimers().size(), 2u);
    EXPECT_EQ(c->getTimers()[0].first.view(), "slow");
    EXPECT_EQ(c->getTimers()[0].second, again->getTypedHandle());
}

TEST_F(CoordinatorTest, FrameTimeAndRateAreZeroUntilTheFirstFrame) {
    Handle<Coordinator> level = newLevel();
    EXPECT_EQ(get(level)->getLastFrameTime(), 0.0f);
    EXPECT_EQ(get(level)->getInstantFPS(), 0.0f);
    frame(level, 68);  // 68 ticks of 4096 a second
    // The frame time is 68 / 4096, about 0.0166 s, and the rate is its inverse, about 60.2 frames
    // a second.
    EXPECT_FLOAT_EQ(get(level)->getLastFrameTime(), 68.0f / 4096.0f);
    EXPECT_FLOAT_EQ(get(level)->getInstantFPS(), 4096.0f / 68.0f);
    // The master timer counts ticks, so it reads 68 after one frame.
    EXPECT_EQ(get(level)->getTimer(str("master"))->getValue(), 68);
}

TEST_F(CoordinatorTest, ObjectsReadTheMasterTimerOfTheirOwnLevel) {
    Handle<Coordinator> level = newLevel();
    Handle<Coordinator> other = newLevel("Other");
    // Inner sits two entities below the level, so the lookup has to climb through Outer.
    Handle<Entity> deep = newEntity(up(newEntity(up(level), "Outer")), "Inner");
    // Loose has no parent and therefore no level.
    Handle<Entity> loose = newEntity(Handle<Object>(), "Loose");
    owned.push_back(up(loose));
    frame(level, 68);
    frame(other, 100);
    EXPECT_EQ(get(level)->getMasterTimer(), get(level)->getTimer(str("master")));
    EXPECT_EQ(levelMasterTimer(*get(deep)), get(level)->getTimer(str("master")));
    // Inner reads its own level's 68-tick frame, not Other's 100 ticks.
    EXPECT_DOUBLE_EQ(levelFrameSeconds(*get(deep)), 68.0 / 4096.0);
    EXPECT_EQ(levelMasterTimer(*get(loose)), nullptr);
    // Without a level, the timer is null and the frame length is 0.
    EXPECT_EQ(levelFrameSeconds(*get(loose)), 0.0);
}

class FindMapTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // Each FindMapTest starts with a fresh level.
        level = newLevel();
    }

    // A map root under the level with a box of `size` around `center`.
    Handle<MapRootEntity> map(const char* name, Vec4 center, float size, bool withTransform = true) {
        Handle<MapRootEntity> root = newEntity<MapRootEntity>(up(level), name);
        // Without a transform the map root has no position or size, and findMap passes over it.
        if (withTransform) {
            TransformComponent* t = get(get(root)->addComponent<TransformComponent>(str("transform")));
            t->setPosition(center);
            // The tests treat a size of 10 as reaching 5 on either side of the centre; w is 0 in
            // the scale.
            t->setScale(Vec4(size, size, size, 0.0f));
        }
        return root;
    }
    Handle<MapRootEntity> find(Vec4 p) { return get(level)->findMap(p); }

    Handle<Coordinator> level;
};

TEST_F(FindMapTest, TheContainingMapElseTheNearest) {
    LogLines log;
    newEntity(up(level), "NotAMap");
    Handle<MapRootEntity> bare = map("Bare", Vec4(0, 0, 0, 1), 1000.0f, false);
    Handle<MapRootEntity> a = map("A", Vec4(0, 0, 0, 1), 10.0f);
    Handle<MapRootEntity> b = map("B", Vec4(100, 0, 0, 1), 10.0f);
    Handle<MapRootEntity> twin = map("Twin", Vec4(100, 0, 0, 1), 10.0f);

    // (1, 2, 3) lies inside A's box around the origin.
    EXPECT_EQ(find(Vec4(1, 2, 3, 1)), a);
    EXPECT_EQ(find(Vec4(104, -4, 4.9f, 1)), b);  // the first containing map wins over its twin
    EXPECT_EQ(find(Vec4(49, 0, 0, 1)), a);       // nearer A
    EXPECT_EQ(find(Vec4(51, 0, 0, 1)), b);
    EXPECT_EQ(find(Vec4(50, 0, 0, 1)), a);    // equally near: the earlier child
    EXPECT_EQ(find(Vec4(5, 0, 0, 1)), a);     // on A's face: outside, but A is nearest
    EXPECT_EQ(find(Vec4(0, 5000, 0, 1)), a);  // far from everything: still the nearest
    EXPECT_NE(find(Vec4(0, 0, 0, 1)), bare);  // a map without a place is passed over
    // None of these lookups raised an assertion box.
    EXPECT_TRUE(boxes().empty());
    (void)twin;
}

TEST_F(FindMapTest, NoMapIsAnAssertion) {
    // With no map roots at all, the result is an invalid handle and one assertion.
    EXPECT_FALSE(find(Vec4(0, 0, 0, 1)).isValid());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].find("Traveled to the fires of Mount Doom to find MapRootEntity. Nobody was home."),
              std::string::npos);

    boxes().clear();
    // A map root without a transform does not count, so the assertion is raised again.
    map("Bare", Vec4(0, 0, 0, 1), 10.0f, false);
    EXPECT_FALSE(find(Vec4(0, 0, 0, 1)).isValid());
    EXPECT_EQ(boxes().size(), 1u);
}

TEST_F(CoordinatorTest, LevelAndMapNamesMustBePlainNames) {
    // Each name must be refused both by the plain-name check and by loadLevel, which logs one
    // error per name and returns an invalid handle.
    for (const char* bad : {"", "../Beta", "levels/Beta", "/tmp/x", "Be ta", "Beta.py", "..", "a\\b"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(core_detail::isPlainContentName(str(bad)));
        LogLines log;
        EXPECT_FALSE(loadLevel(str(bad)).isValid());
        EXPECT_EQ(log.count("is not a level name", Logger_::I_ERROR), 1u);
    }
    for (const char* good : {"Beta", "LoadingScreen", "level_2", "X"})
        EXPECT_TRUE(core_detail::isPlainContentName(str(good))) << good;

    Handle<Coordinator> level = newLevel();
    LogLines log;
    // loadMap refuses a path-like name the same way.
    EXPECT_FALSE(get(level)->loadMap(str("../secret")).isValid());
    EXPECT_EQ(log.count("is not a map name", Logger_::I_ERROR), 1u);
}

}  // namespace
