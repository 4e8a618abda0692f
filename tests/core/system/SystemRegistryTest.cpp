// The system registry (creation order, configuration, shutdown, refusals) and
// the updater records it collects.

#include "support/ObjectTestSupport.h"

#include "core/object/FrameInProgressScope.h"
#include "core/object/ObjectMap.h"
#include "core/system/SystemSystem.h"
#include "core/system/Updater.h"
#include "core/system/UpdaterSet.h"
#include "core/time/TimeKeeper.h"
#include "core/time/TimeSystem.h"
#include "reflection/database/AutoReflector.h"
#include "reflection/database/DoxyElement.h"
#include "reflection/runtime/ARInvokers.h"
#include "reflection/runtime/Reflection.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {}  // namespace

namespace regtest {

// What each test system does, by class name; set up by each test.
struct Behaviour {
    // Records of the systems that the registry builds before configuring this one.
    std::vector<ReflectorPtr> dependencies;
    std::function<void()> onStartup;
    std::function<void()> onShutdown;
    UpdaterSet updaters;
};

// Keyed by the reflected class name, such as "Leaf"; TestSystemBase reads it with operator[], so a
// class no test has set up gets an empty entry: no dependencies, no hooks and no updaters.
std::map<std::string, Behaviour>& behaviours() {
    static std::map<std::string, Behaviour> table;
    return table;
}

// "start X" / "stop X" in the order the registry calls them.
std::vector<std::string>& calls() {
    static std::vector<std::string> list;
    return list;
}

// The shared body of all six test systems: each call looks up that class's Behaviour at the moment
// it runs, so a test must fill behaviours() before the system is requested.
class TestSystemBase : public System {
public:
    void systemStartup() override {
        calls().push_back("start " + className());
        // The call is recorded before the hook runs, so a hook that asks for further systems
        // cannot put their lines ahead of this one.
        if (const auto& hook = behaviours()[className()].onStartup)
            hook();
    }
    void systemShutdown() override {
        calls().push_back("stop " + className());
        if (const auto& hook = behaviours()[className()].onShutdown)
            hook();
    }
    DependencyList systemDependencies() override { return behaviours()[className()].dependencies; }
    UpdaterSet getUpdaters() override { return behaviours()[className()].updaters; }

private:
    // Uses the reflected short name, which is the key the tests use in behaviours() and the name
    // after CLASS in the registry's log lines.
    std::string className() const { return getType()->getName().toCString(); }
};

// Declares an empty reflected subclass of TestSystemBase; its staticType is defined further down
// from records.
#define KV_TEST_SYSTEM(Name)             \
    class Name : public TestSystemBase { \
        ENABLE_REFLECTOR_AND_DC(Name)    \
    };

KV_TEST_SYSTEM(Leaf)
KV_TEST_SYSTEM(Mid)
KV_TEST_SYSTEM(Top)
KV_TEST_SYSTEM(CycleA)
KV_TEST_SYSTEM(CycleB)
KV_TEST_SYSTEM(Late)

// A reflected class that is not a system.
class NotASystem : public Object {
    ENABLE_REFLECTOR_AND_DC(NotASystem)
};

// An empty tag that only selects the specialization of ARInvokers2::links below.
struct RegTestTableTag;

extern DoxyElement records[];

// clang-format off
DoxyElement records[] = {
    DoxyElement("regtest_leaf", "Leaf", "regtest::Leaf", IReflectedThing::CLASS, "", "(null)", "(null)", "(null)", nullptr, 0, nullptr, 1, nullptr, 2, "tests/SystemRegistryTest.cpp(1)", nullptr, nullptr, 0, 0),
    DoxyElement("regtest_mid", "Mid", "regtest::Mid", IReflectedThing::CLASS, "", "(null)", "(null)", "(null)", nullptr, 0, nullptr, 1, nullptr, 2, "tests/SystemRegistryTest.cpp(1)", nullptr, nullptr, 0, 0),
    DoxyElement("regtest_top", "Top", "regtest::Top", IReflectedThing::CLASS, "", "(null)", "(null)", "(null)", nullptr, 0, nullptr, 1, nullptr, 2, "tests/SystemRegistryTest.cpp(1)", nullptr, nullptr, 0, 0),
    DoxyElement("regtest_cycle_a", "CycleA", "regtest::CycleA", IReflectedThing::CLASS, "", "(null)", "(null)", "(null)", nullptr, 0, nullptr, 1, nullptr, 2, "tests/SystemRegistryTest.cpp(1)", nullptr, nullptr, 0, 0),
    DoxyElement("regtest_cycle_b", "CycleB", "regtest::CycleB", IReflectedThing::CLASS, "", "(null)", "(null)", "(null)", nullptr, 0, nullptr, 1, nullptr, 2, "tests/SystemRegistryTest.cpp(1)", nullptr, nullptr, 0, 0),
    DoxyElement("regtest_late", "Late", "regtest::Late", IReflectedThing::CLASS, "", "(null)", "(null)", "(null)", nullptr, 0, nullptr, 1, nullptr, 2, "tests/SystemRegistryTest.cpp(1)", nullptr, nullptr, 0, 0),
    DoxyElement("regtest_not_a_system", "NotASystem", "regtest::NotASystem", IReflectedThing::CLASS, "", "(null)", "(null)", "(null)", nullptr, 0, nullptr, 1, nullptr, 1, "tests/SystemRegistryTest.cpp(1)", nullptr, nullptr, 0, 0),
};

// systemBases lists the direct base, systemAllBases every base up to Object; NotASystem is given
// Object alone, which is what makes the registry refuse it.
const DoxyRef systemBases[] = {
    {static_cast<const DoxyElement*>(System::staticType), "System", IReflectedThing::PUBLIC, 0, 0, 0, 0, 0, IReflectedThing::NON_VIRTUAL},
};
const DoxyRef systemAllBases[] = {
    {static_cast<const DoxyElement*>(System::staticType), "System", IReflectedThing::PUBLIC, 0, 0, 0, 0, 0, IReflectedThing::NON_VIRTUAL},
    {static_cast<const DoxyElement*>(Object::staticType), "Object", IReflectedThing::PUBLIC, 0, 0, 0, 0, 0, IReflectedThing::NON_VIRTUAL},
};
const DoxyRef objectBases[] = {
    {static_cast<const DoxyElement*>(Object::staticType), "Object", IReflectedThing::PUBLIC, 0, 0, 0, 0, 0, IReflectedThing::NON_VIRTUAL},
};
// clang-format on

const IReflectedThing* const Leaf::staticType = &records[0];
// Each staticType points at the record at the same index as the link table below; the two orders
// have to stay in step.
const IReflectedThing* const Mid::staticType = &records[1];
const IReflectedThing* const Top::staticType = &records[2];
const IReflectedThing* const CycleA::staticType = &records[3];
const IReflectedThing* const CycleB::staticType = &records[4];
const IReflectedThing* const Late::staticType = &records[5];
const IReflectedThing* const NotASystem::staticType = &records[6];

}  // namespace regtest

// Pairs each record with its base lists and a constructor factory so the registry can build a test
// system from its record alone.
template <>
AutoReflector::LinkTable ARInvokers2::links<regtest::RegTestTableTag>() {
    using namespace regtest;
    // clang-format off
    static const AutoReflector::DoxyLink table[] = {
        {&records[0], nullptr, systemBases, systemAllBases, ARInvokers::constructor_invoker_factory<Leaf>(), nullptr},
        {&records[1], nullptr, systemBases, systemAllBases, ARInvokers::constructor_invoker_factory<Mid>(), nullptr},
        {&records[2], nullptr, systemBases, systemAllBases, ARInvokers::constructor_invoker_factory<Top>(), nullptr},
        {&records[3], nullptr, systemBases, systemAllBases, ARInvokers::constructor_invoker_factory<CycleA>(), nullptr},
        {&records[4], nullptr, systemBases, systemAllBases, ARInvokers::constructor_invoker_factory<CycleB>(), nullptr},
        {&records[5], nullptr, systemBases, systemAllBases, ARInvokers::constructor_invoker_factory<Late>(), nullptr},
        {&records[6], nullptr, objectBases, objectBases, ARInvokers::constructor_invoker_factory<NotASystem>(), nullptr},
    };
    // clang-format on
    return {table, std::size(table)};
}

namespace {

using objtest::LogCapture;
using regtest::behaviours;
using regtest::calls;

// Handles of the configured systems, in configuration order.
std::vector<Handle<Object>>& configured() {
    // Cleared in each SetUp so each test sees only its own configurations.
    static std::vector<Handle<Object>> list;
    return list;
}

// Installed in SetUp; appends each system it is given and returns true, so configuration always
// succeeds unless a test installs another configurator.
bool recordingConfigurator(const Handle<Object>& system, String&) {
    configured().push_back(system);
    return true;
}

// Wraps a type record for getSystem and for dependency lists.
ReflectorPtr rec(const IReflectedThing* t) {
    return ReflectorPtr(t);
}

class SystemRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Binding the links and registering the records happens in the first SetUp only; the
        // static flag outlives each test.
        static bool bound = false;
        if (!bound) {
            AutoReflector::bindLinks(ARInvokers2::links<regtest::RegTestTableTag>());
            AutoReflector::registerRecords(regtest::records, std::size(regtest::records));
            bound = true;
        }
        behaviours().clear();
        calls().clear();
        configured().clear();
        // Installed before bootstrap, and the previous configurator is kept so TearDown can put it
        // back.
        previousConfigurator = SystemSystem::setSystemConfigurator(&recordingConfigurator);
        // The capture starts before bootstrap so the registry's bootstrap lines are in it.
        log = std::make_unique<LogCapture>();
        SystemSystem::bootstrap();
        ASSERT_NE(SystemSystem::getInstance(), nullptr);
    }

    void TearDown() override {
        // Cleared first because shutdown is refused while the main loop runs; a test that left the
        // flag set would otherwise leave the registry standing.
        SystemSystem::setMainLoopRunning(false);
        // Some tests have already shut the registry down themselves.
        if (SystemSystem::getInstance())
            SystemSystem::shutdown();
        log.reset();
        SystemSystem::setSystemConfigurator(previousConfigurator);
        behaviours().clear();
    }

    // The registry's lines of one kind ("Constructing system", ...), in order.
    std::vector<std::string> lines(const std::vector<std::string>& prefixes) const {
        // Walks the log in order and keeps messages that start with any of the prefixes, so the
        // result keeps the order the registry logged.
        std::vector<std::string> out;
        for (const LogCapture::Line& l : log->lines)
            for (const std::string& p : prefixes)
                if (l.message.rfind(p, 0) == 0)
                    out.push_back(l.message);
        return out;
    }
    std::vector<std::string> lifecycleLines() const {
        return lines({"Constructing system", "Configuring system", "Starting system", "Shutting down system"});
    }

    SystemSystem::SystemConfigurator previousConfigurator = nullptr;
    std::unique_ptr<LogCapture> log;
};

TEST_F(SystemRegistryTest, BootstrapCreatesTheRegistryAsItsOwnFirstSystem) {
    SystemSystem* registry = SystemSystem::getInstance();
    EXPECT_TRUE(log->contains("System bootstrapping complete."));
    EXPECT_EQ(std::string(registry->getName().toCString()), "SystemSystem");
    EXPECT_FALSE(registry->getParent().isValid());
    // The registry is its own first system: the order list holds it alone after bootstrap.
    ASSERT_EQ(registry->getInitializationOrder().size(), 1u);
    EXPECT_EQ(registry->getInitializationOrder()[0].getId(), registry->getHandle().getId());
    EXPECT_EQ(getSystem<SystemSystem>().getId(), registry->getHandle().getId());
    EXPECT_EQ(getSystemDeref<SystemSystem>(), registry);
    // The registry is neither configured nor started.
    EXPECT_TRUE(configured().empty());
    EXPECT_TRUE(lifecycleLines().empty());

    // A second bootstrap changes nothing.
    size_t objects = ObjectMap().getObjectCount();
    SystemSystem::bootstrap();
    EXPECT_EQ(SystemSystem::getInstance(), registry);
    EXPECT_EQ(ObjectMap().getObjectCount(), objects);
    EXPECT_TRUE(log->contains("bootstrap ignored"));
}

TEST_F(SystemRegistryTest, DependenciesAreBuiltBetweenConstructingAndConfiguringAndShutDownInReverse) {
    behaviours()["Mid"].dependencies = {rec(regtest::Leaf::staticType)};
    behaviours()["Top"].dependencies = {rec(regtest::Mid::staticType), rec(regtest::Leaf::staticType)};

    // Worked example: Top needs Mid and Leaf, and Mid needs Leaf. Construction goes depth first,
    // Top, then Mid, then Leaf; configuration and startup then run from Leaf upwards, and Top's
    // own request for Leaf reuses the Leaf already built, so the order list becomes registry,
    // Leaf, Mid, Top.
    Handle<regtest::Top> top = getSystem<regtest::Top>();
    ASSERT_TRUE(top.lookup());

    std::vector<std::string> expected = {
        "Constructing system CLASS Top.", "Constructing system CLASS Mid.", "Constructing system CLASS Leaf.",
        "Configuring system CLASS Leaf.", "Starting system CLASS Leaf.",    "Configuring system CLASS Mid.",
        "Starting system CLASS Mid.",     "Configuring system CLASS Top.",  "Starting system CLASS Top.",
    };
    EXPECT_EQ(lifecycleLines(), expected);

    SystemSystem* registry = SystemSystem::getInstance();
    Handle<regtest::Leaf> leaf = getSystem<regtest::Leaf>();
    Handle<regtest::Mid> mid = getSystem<regtest::Mid>();
    const SystemSystem::InitializationOrderList& order = registry->getInitializationOrder();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[1].getId(), leaf.getId());
    EXPECT_EQ(order[2].getId(), mid.getId());
    EXPECT_EQ(order[3].getId(), top.getId());

    // Each system is configured once, dependencies first, and lives under
    // the registry, named after its class.
    ASSERT_EQ(configured().size(), 3u);
    EXPECT_EQ(configured()[0].getId(), leaf.getId());
    EXPECT_EQ(configured()[2].getId(), top.getId());
    EXPECT_EQ(top.lookup()->getParent().getId(), registry->getHandle().getId());
    // An "s:/" path resolves a system by its name under the registry.
    EXPECT_EQ(getObjectByPath("s:/Mid"_s).getId(), mid.getId());

    // A repeated request answers the same handle and logs nothing.
    size_t linesBefore = log->lines.size();
    EXPECT_EQ(getSystem<regtest::Top>().getId(), top.getId());
    // getSystemN takes the qualified class name, "regtest::Top", where the log lines use the short
    // one.
    EXPECT_EQ(getSystemN("regtest::Top"_s).getId(), top.getId());
    EXPECT_EQ(log->lines.size(), linesBefore);

    log->lines.clear();
    SystemSystem::shutdown();
    std::vector<std::string> down = {
        "Shutting down system CLASS Top",
        "Shutting down system CLASS Mid",
        "Shutting down system CLASS Leaf",
        "Shutting down system CLASS SystemSystem",
    };
    // Shutdown walks the initialization order backwards and ends with the registry itself; the
    // stop hooks run in that same reverse order.
    EXPECT_EQ(lifecycleLines(), down);
    std::vector<std::string> hooks = {"start Leaf", "start Mid", "start Top", "stop Top", "stop Mid", "stop Leaf"};
    EXPECT_EQ(calls(), hooks);
    EXPECT_EQ(SystemSystem::getInstance(), nullptr);
    EXPECT_FALSE(top.lookup());
    EXPECT_FALSE(leaf.lookup());
}

TEST_F(SystemRegistryTest, ACrematedSystemIsSkippedAtShutdownAndDerefsToNull) {
    Handle<regtest::Leaf> leaf = getSystem<regtest::Leaf>();
    getSystem<regtest::Mid>();
    leaf.lookup()->murder();
    cremateDeadObjects();
    // The cremated system derefs to null, yet the registry still answers its old handle rather
    // than building a new Leaf.
    EXPECT_EQ(getSystemDeref<regtest::Leaf>(), nullptr);
    // The registry keeps the stale handle; it is never rebuilt.
    EXPECT_EQ(getSystem<regtest::Leaf>().getId(), leaf.getId());

    log->lines.clear();
    SystemSystem::shutdown();
    std::vector<std::string> down = {"Shutting down system CLASS Mid", "Shutting down system CLASS SystemSystem"};
    // No line for Leaf: a dead system is passed over at shutdown and only Mid and the registry are
    // shut down.
    EXPECT_EQ(lifecycleLines(), down);
}

TEST_F(SystemRegistryTest, RequestsForWhatIsNoSystemGiveTheInvalidHandleAndAnError) {
    struct Case {
        const char* label;
        std::function<Handle<System>()> request;
    };
    // Each request must give an invalid handle, create no object and log at least one line at
    // I_ERROR or more severe; lower levels are the more severe, hence the <= test below.
    const std::vector<Case> cases = {
        {"null record", [] { return getSystem(ReflectorPtr()); }},
        {"not a system class", [] { return getSystem(rec(regtest::NotASystem::staticType)); }},
        {"a time keeper", [] { return getSystem(rec(TimeKeeper::staticType)); }},
        {"the abstract base", [] { return getSystem(rec(System::staticType)); }},
        {"unknown name", [] { return getSystem("NoSuchSystem"_s); }},
        {"unknown name (N)", [] { return getSystemN(""_s); }},
        {"direct construction of nothing",
         [] { return SystemSystem::getInstance()->constructSystem(rec(regtest::NotASystem::staticType)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        size_t objects = ObjectMap().getObjectCount();
        log->lines.clear();
        EXPECT_FALSE(c.request().isValid());
        EXPECT_EQ(ObjectMap().getObjectCount(), objects);
        bool reported = false;
        for (const LogCapture::Line& l : log->lines)
            reported = reported || l.level <= Logger_::I_ERROR;
        EXPECT_TRUE(reported);
    }
    // Only the registry is left in the order list after all seven refusals.
    EXPECT_EQ(SystemSystem::getInstance()->getInitializationOrder().size(), 1u);
}

TEST_F(SystemRegistryTest, ADependencyCycleIsReportedInsteadOfRecursing) {
    behaviours()["CycleA"].dependencies = {rec(regtest::CycleB::staticType)};
    behaviours()["CycleB"].dependencies = {rec(regtest::CycleA::staticType)};

    // A asks for B during its build and B asks for A: the registry logs the cycle and returns
    // instead of recursing, so B finishes first and takes slot 1, and A takes slot 2.
    Handle<regtest::CycleA> a = getSystem<regtest::CycleA>();
    EXPECT_TRUE(a.lookup());
    EXPECT_TRUE(getSystemDeref<regtest::CycleB>() != nullptr);
    EXPECT_TRUE(log->contains("System dependency cycle: CLASS CycleA"));
    // One system of each class, B started first.
    const SystemSystem::InitializationOrderList& order = SystemSystem::getInstance()->getInitializationOrder();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[2].getId(), a.getId());
}

TEST_F(SystemRegistryTest, ASystemAskingForItselfWhileStartingGetsNothing) {
    Handle<System> seen;
    // Leaf asks for Leaf while starting: the registry answers an invalid handle and logs a cycle,
    // and the order list gains just one entry for Leaf.
    behaviours()["Leaf"].onStartup = [&seen] { seen = getSystem(rec(regtest::Leaf::staticType)); };
    Handle<regtest::Leaf> leaf = getSystem<regtest::Leaf>();
    EXPECT_TRUE(leaf.lookup());
    EXPECT_FALSE(seen.isValid());
    EXPECT_TRUE(log->contains("System dependency cycle: CLASS Leaf"));
    EXPECT_EQ(SystemSystem::getInstance()->getInitializationOrder().size(), 2u);
}

TEST_F(SystemRegistryTest, ConstructSystemNeverMakesASecondSystemOfAClass) {
    Handle<regtest::Leaf> leaf = getSystem<regtest::Leaf>();
    size_t objects = ObjectMap().getObjectCount();
    // Asked directly for a class it already holds, constructSystem answers the existing handle and
    // creates no object.
    Handle<System> again = SystemSystem::getInstance()->constructSystem(rec(regtest::Leaf::staticType));
    EXPECT_EQ(again.getId(), leaf.getId());
    EXPECT_EQ(ObjectMap().getObjectCount(), objects);
}

TEST_F(SystemRegistryTest, ShutdownIsRefusedWhileTheMainLoopOrAFrameRuns) {
    Handle<regtest::Leaf> leaf = getSystem<regtest::Leaf>();

    // While the main-loop flag is set, shutdown only logs a refusal and the registry stays.
    SystemSystem::setMainLoopRunning(true);
    SystemSystem::shutdown();
    EXPECT_NE(SystemSystem::getInstance(), nullptr);
    EXPECT_TRUE(log->contains("Refusing to shut the systems down"));
    SystemSystem::setMainLoopRunning(false);

    {
        // A script calling the reflected shutdown from inside a frame.
        FrameInProgressScope frame;
        ReflectorPtr shutdownRecord = SystemSystem::staticType->getMember("shutdown"_s);
        ASSERT_TRUE(shutdownRecord);
        EXPECT_TRUE(shutdownRecord->call().code.succeeded());
        EXPECT_NE(SystemSystem::getInstance(), nullptr);
        EXPECT_TRUE(leaf.lookup());
    }

    // With no frame and no main loop left, the same shutdown goes through.
    SystemSystem::shutdown();
    EXPECT_EQ(SystemSystem::getInstance(), nullptr);
    EXPECT_FALSE(leaf.lookup());
}

TEST_F(SystemRegistryTest, NoSystemIsBuiltWhileTheSystemsShutDown) {
    Handle<System> lateRequest = Handle<System>();
    // Late's stop hook asks for Leaf in the middle of shutdown; the request is refused, so calls()
    // shows no start for Leaf.
    behaviours()["Late"].onShutdown = [&lateRequest] { lateRequest = getSystem(rec(regtest::Leaf::staticType)); };
    getSystem<regtest::Late>();
    SystemSystem::shutdown();
    EXPECT_FALSE(lateRequest.isValid());
    EXPECT_TRUE(log->contains("while the systems shut down"));
    EXPECT_EQ(calls(), (std::vector<std::string>{"start Late", "stop Late"}));
}

TEST_F(SystemRegistryTest, WithoutARegistryLookupsAnswerNothing) {
    SystemSystem::shutdown();
    ASSERT_EQ(SystemSystem::getInstance(), nullptr);
    log->lines.clear();
    EXPECT_FALSE(getSystem<regtest::Leaf>().isValid());
    EXPECT_EQ(getSystemDeref<TimeSystem>(), nullptr);
    EXPECT_FALSE(getSystem("TimeSystem"_s).isValid());
    EXPECT_TRUE(log->contains("No system registry"));
    EXPECT_FALSE(getObjectByPath("s:/"_s).isValid());
    // Shutting down again without a registry only logs a warning.
    SystemSystem::shutdown();  // a second one only warns
    EXPECT_TRUE(log->contains("there is no system registry"));
}

TEST_F(SystemRegistryTest, ScriptsReachTheRegistryThroughItsRecords) {
    // The free lookup by name, as a script calls it.
    ReflectorPtr byName = Reflection().getType("getSystemN"_s);
    ASSERT_TRUE(byName);
    ErrorReturn<Variant> r = byName->call("regtest::Leaf"_s);
    ASSERT_TRUE(r.code.succeeded());
    ErrorReturn<Handle<System>> h = r.value.get<Handle<System>>();
    ASSERT_TRUE(h.code.succeeded());
    EXPECT_EQ(h.value.getId(), getSystem<regtest::Leaf>().getId());

    // The member form, with the registry's own handle as the receiver.
    ReflectorPtr member = SystemSystem::staticType->getMember("getSystem"_s);
    ASSERT_TRUE(member);
    // The member form needs the registry's handle as its first argument, in front of the class
    // record.
    r = member->call(SystemSystem::getInstance()->getHandle(), rec(regtest::Mid::staticType));
    ASSERT_TRUE(r.code.succeeded());
    EXPECT_EQ(r.value.get<Handle<System>>().value.getId(), getSystem<regtest::Mid>().getId());
}

TEST_F(SystemRegistryTest, StartedSystemsContributeTheirUpdaters) {
    behaviours()["Leaf"].updaters.insert(Updater("Leaf::late"_s, ReflectorPtr(), 90));
    behaviours()["Leaf"].updaters.insert(Updater("Leaf::early"_s, ReflectorPtr(), 10, true));
    behaviours()["Mid"].updaters.insert(Updater("Mid::middle"_s, ReflectorPtr(), 50));
    getSystem<regtest::Leaf>();
    getSystem<regtest::Mid>();

    std::vector<std::string> names;
    for (const Updater& u : SystemSystem::getInstance()->getSystemUpdaters())
        names.push_back(u.updaterName.toCString());
    // The updaters of all started systems are merged by priority: 10, then 50, then 90, whichever
    // system each came from.
    EXPECT_EQ(names, (std::vector<std::string>{"Leaf::early", "Mid::middle", "Leaf::late"}));
}

// Fails every configuration and fills the error text, which the registry puts into its fatal
// message.
bool failingConfigurator(const Handle<Object>&, String& errorText) {
    errorText = "Traceback: boom"_s;
    return false;
}

using SystemRegistryDeathTest = SystemRegistryTest;

TEST_F(SystemRegistryDeathTest, AFailedConfigurationIsACriticalAssertion) {
    // The threadsafe style runs the test program again in a child process that replays this test's
    // SetUp before the statement, so the child has its own registry and configurator.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SystemSystem::setSystemConfigurator(&failingConfigurator);
    EXPECT_EXIT(getSystem<regtest::Leaf>(), ::testing::ExitedWithCode(1),
                "Error while configuring system CLASS Leaf:\n\nTraceback: boom");
    // Reached only in the parent; TearDown would restore the configurator saved in SetUp in any
    // case.
    SystemSystem::setSystemConfigurator(&recordingConfigurator);
}

// ---- updater records -------------------------------------------------------------

std::vector<std::string> namesOf(const UpdaterSet& set) {
    std::vector<std::string> out;
    for (const Updater& u : set)
        out.push_back(u.updaterName.toCString());
    return out;
}

// An updater with only a name and a priority; runOnStop keeps its default.
Updater named(const char* name, int priority) {
    return Updater(String::fromStaticCString(name), ReflectorPtr(), priority);
}

TEST(UpdaterSetTest, OrdersBySignedPriorityAndKeepsInsertionOrderAmongEquals) {
    UpdaterSet set;
    set.insert(named("z", 3));
    set.insert(named("b", 7));
    set.insert(named("a", 7));
    set.insert(named("neg", -5));
    set.insert(named("c", 7));
    // The sort is by signed priority, so -5 comes before 3, and the three at 7 keep their
    // insertion order b, a, c.
    EXPECT_EQ(namesOf(set), (std::vector<std::string>{"neg", "z", "b", "a", "c"}));

    // Merging another set keeps the same rule.
    UpdaterSet more;
    more.insert(named("d", 7));
    more.insert(named("first", -100));
    // Merging a set follows the same rule: d at 7 goes after c, the last of the existing 7s, and
    // first at -100 goes to the front.
    set.insert(more);
    EXPECT_EQ(namesOf(set), (std::vector<std::string>{"first", "neg", "z", "b", "a", "c", "d"}));

    const Updater& u = *set.begin();
    EXPECT_FALSE(u.runOnStop);
    EXPECT_EQ(u.frameTime, 0);
    // Assigned through a const reference, which works only because frameTime is mutable in the
    // set's elements.
    u.frameTime = 42;  // the schedule records durations in place
    EXPECT_EQ(set.begin()->frameTime, 42);
}

TEST(UpdaterSetTest, AWalkSurvivesInsertionsAndReachesLaterOnes) {
    UpdaterSet set;
    set.insert(named("one", 1));
    set.insert(named("five", 5));
    std::vector<std::string> walked;
    for (UpdaterSet::iterator it = set.begin(); it != set.end(); ++it) {
        walked.push_back(it->updaterName.toCString());
        if (walked.size() == 1) {
            // Inserted while the walk stands on "one": three at 3 sorts after the position and is
            // reached, zero at 0 sorts before it and is missed, and one-b ties at 1 and goes
            // behind the running element, so the walk sees it next.
            set.insert(named("three", 3));  // after the position: reached
            set.insert(named("zero", 0));   // before it: not reached
            set.insert(named("one-b", 1));  // equal: goes after, reached
        }
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"one", "one-b", "three", "five"}));
    EXPECT_EQ(set.size(), 5u);
}

}  // namespace
