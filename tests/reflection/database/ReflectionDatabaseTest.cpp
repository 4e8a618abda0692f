// The generated reflection database: the engine's records (made by the build
// from the headers below src/) and the test binary's own (from
// tests/reflected/), bound at start-up; classes created by name, members
// called and properties read and written by name, enumerations printed by
// name.

#include "reflected/GeneratedProbe.h"
#include "support/ObjectTestSupport.h"

#include "core/base/Logger.h"
#include "core/level/TransformComponent.h"
#include "core/memory/PoolAllocator.h"
#include "core/object/ObjectMap.h"
#include "core/profiler/ProfilerSystem.h"
#include "core/time/TimeKeeper.h"
#include "core/time/TimeSystem.h"
#include "reflection/database/AutoReflector.h"
#include "reflection/database/DoxyElement.h"
#include "reflection/runtime/Enum.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/Reflection.h"
#include "reflection/runtime/SavedArguments.h"
#include "reflection/runtime/Variant.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using testhelpers::str;

// Looks the name up in the global Reflection() provider. A name that was never registered gives an
// empty ReflectorPtr, which the tests check with EXPECT_FALSE. Callers pass literals or the
// qualifiedName texts of records.
ReflectorPtr type(const char* name) {
    return Reflection().getType(String::fromStaticCString(name));
}

// Casts a reflector back to its generated record so the tests can read raw fields such as
// argsstring or constructor_invoker. Every caller here passes a reflector that came from type(),
// getMember, a member list or a staticType.
const DoxyElement* record(const ReflectorPtr& p) {
    return static_cast<const DoxyElement*>(p.get());
}

// Copies a braced list into a SavedArguments of the same size, keeping the order. For example,
// three values fill slots 0, 1 and 2. These lists go straight to do_call, so a member call must
// put its receiver first itself.
SavedArguments pack(std::initializer_list<Variant> values) {
    SavedArguments args(values.size());
    size_t i = 0;
    for (const Variant& v : values)
        args[i++] = v;
    return args;
}

}  // namespace

// The test binary's own generated database (tests/reflected/).
namespace kv_reflection_db {
// Defined by the generated source for tests/reflected. allRecords walks it after the engine's
// database.
extern AutoReflector::Database testsDatabase;
}

namespace {

// Every record of the engine's database and then the test binary's.
std::vector<const DoxyElement*> allRecords() {
    // Engine records come first, then the test binary's. The duplicate-id check in the first test
    // resets at the first test record and relies on this order.
    std::vector<const DoxyElement*> out;
    for (const AutoReflector::Database* db : {&AutoReflector::engineDatabase(), &kv_reflection_db::testsDatabase})
        for (size_t i = 0; i < db->recordCount; ++i)
            out.push_back(db->records[i]);
    return out;
}

// Records of reflected classes: those whose member list holds their own
// staticType.
bool isReflectedClass(const DoxyElement& r) {
    // Only CLASS records can qualify. A class that is merely documented and has no staticType
    // member is skipped.
    if (r.kind != IReflectedThing::CLASS)
        return false;
    // For example, the record "GenProbe" qualifies only if one of its members is named
    // "GenProbe::staticType". The scan is linear over the member list.
    std::string own = std::string(r.qualifiedName) + "::staticType";
    for (size_t i = 0; i < r.memberCount; ++i)
        if (own == r.members[i].obj->qualifiedName)
            return true;
    return false;
}

// Objects made through the fixture, or pushed into made by a test, are destroyed after each test,
// so tests do not see each other's objects.
class ReflectionDatabaseTest : public ::testing::Test {
protected:
    // Binds once for the whole suite before any test runs.
    // BindingIsOnceAndAFreshBindFindsEveryName checks that further calls change nothing.
    static void SetUpTestSuite() { AutoReflector::initAutoReflector(); }

    // A handle whose object is already gone, or that was never valid, fails the lookup and is
    // skipped. cremateDeadObjects runs once, after every remaining object has been murdered.
    void TearDown() override {
        for (Handle<Object> h : made)
            if (Object* obj = ObjectMap().lookup(h))
                obj->murder();
        cremateDeadObjects();
    }

    // A new object through the record found by that name.
    template <class T = Object>
    Handle<T> make(const char* name) {
        ReflectorPtr cls = type(name);
        EXPECT_TRUE(cls) << name;
        if (!cls)
            return Handle<T>();
        Handle<Object> h = cls->construct(category);
        made.push_back(h);
        return unchecked_handle_cast<T>(h);
    }

    // The member found by name in the object's own class record, called
    // with the object's handle first.
    template <class T>
    ErrorReturn<Variant> callMember(const Handle<T>& typedReceiver, const char* member,
                                    std::initializer_list<Variant> args = {}) {
        Handle<Object> receiver = unchecked_handle_cast<Object>(typedReceiver);
        Object* obj = ObjectMap().lookup(receiver);
        EXPECT_NE(obj, nullptr);
        ReflectorPtr fn = obj->getType()->getMember(str(member));
        EXPECT_TRUE(fn) << member;
        // The arguments are gathered in a vector first because SavedArguments must be sized when
        // it is made.
        std::vector<Variant> all{Variant(receiver)};
        all.insert(all.end(), args.begin(), args.end());
        SavedArguments saved(all.size());
        for (size_t i = 0; i < all.size(); ++i)
            saved[i] = all[i];
        return fn ? fn->do_call(saved) : ErrorReturn<Variant>(ErrorCode(ErrorCode::NOT_CALLABLE));
    }

    // Default-constructed and passed to every construct call in the fixture.
    AllocationCategory category;
    std::vector<Handle<Object>> made;
};

// ---- the database as data ---------------------------------------------------

TEST_F(ReflectionDatabaseTest, RecordsAreWellFormedAndEveryNameFindsItsFirstRecord) {
    // The same records are traversed twice: once to check each record's fields, and once to check
    // which names the provider answers.
    std::vector<const DoxyElement*> records = allRecords();
    // A floor on the size of both databases together.
    ASSERT_GT(records.size(), 500u);
    // Ids must be unique only within one database. Clearing the set at the first test record lets
    // both databases reuse the same id.
    std::set<std::string> ids;  // unique within a database
    const DoxyElement* firstTestRecord = kv_reflection_db::testsDatabase.records[0];
    std::map<std::string, const DoxyElement*> firstOfName;
    std::set<const void*> lists;
    for (const DoxyElement* r : records) {
        SCOPED_TRACE(r->qualifiedName);
        if (r == firstTestRecord)
            ids.clear();
        // insert returns second == false when the id is already present.
        EXPECT_TRUE(ids.insert(r->id).second) << "duplicate id " << r->id;
        // No text field is ever null. Absent texts are stored as the text "(null)", as the
        // includeFile check below and the next test's argsstring checks expect.
        for (const char* t : {r->id, r->name, r->qualifiedName, r->briefDescription, r->inBodyDescription,
                              r->includeFile, r->argsstring, r->locationstr})
            EXPECT_NE(t, nullptr);
        EXPECT_STREQ(r->includeFile, "(null)");
        // A count is non-zero exactly when its list is linked; no list is
        // shared and no entry is empty.
        EXPECT_EQ(r->memberCount != 0, r->members != nullptr);
        EXPECT_EQ(r->baseCount != 0, r->bases != nullptr);
        EXPECT_EQ(r->allBaseCount != 0, r->allBases != nullptr);
        // The set collects list pointers across all records, so two records that point at one
        // array fail the insert.
        for (const DoxyRef* list : {r->members, r->bases, r->allBases}) {
            if (list) {
                EXPECT_TRUE(lists.insert(list).second);
            }
        }
        for (size_t i = 0; i < r->memberCount; ++i) {
            ASSERT_NE(r->members[i].obj, nullptr);
            // Each member reference's refText must equal the name of the record it points to.
            EXPECT_STREQ(r->members[i].refText, r->members[i].obj->name);
        }
        for (size_t i = 0; i < r->allBaseCount; ++i) {
            EXPECT_EQ(r->allBases[i].obj->kind, IReflectedThing::CLASS);
        }
        // emplace keeps the first record seen for a qualified name, so among overloads the
        // earliest declared record stays. The loop below then expects type() to return that one.
        if (r->kind == IReflectedThing::CLASS || r->kind == IReflectedThing::ENUM ||
            r->kind == IReflectedThing::FUNCTION)
            firstOfName.emplace(r->qualifiedName, r);
        if (r->kind != IReflectedThing::FUNCTION) {
            EXPECT_EQ(r->paramCount, 0u);
        }
        if (r->kind != IReflectedThing::ENUMVALUE) {
            EXPECT_EQ(r->enumValue, 0u);
        }
    }
    for (const auto& [name, first] : firstOfName)
        EXPECT_EQ(type(name.c_str()).get(), first) << name;
    // Records of other kinds, such as files, directories, variables and enumerators, must not be
    // registered, unless they share a qualified name with a registered class, enumeration or
    // function.
    for (const DoxyElement* r : records) {
        if (r->kind != IReflectedThing::CLASS && r->kind != IReflectedThing::ENUM &&
            r->kind != IReflectedThing::FUNCTION && !firstOfName.count(r->qualifiedName)) {
            EXPECT_FALSE(type(r->qualifiedName)) << r->qualifiedName;
        }
    }
}

// toString prints the kind and then the short name. A location is a path followed by a
// parenthesised number.
TEST_F(ReflectionDatabaseTest, RecordTextsFollowTheirKinds) {
    const DoxyElement* object = record(ReflectorPtr(Object::staticType));
    EXPECT_EQ(object->toString().view(), "CLASS Object");
    EXPECT_STREQ(object->argsstring, "(null)");
    EXPECT_STREQ(object->inBodyDescription, "(null)");
    EXPECT_TRUE(std::strstr(object->locationstr, "src/core/object/Object.h(") != nullptr) << object->locationstr;

    ReflectorPtr getName = object->getMember(str("getName"));
    ASSERT_TRUE(getName);
    EXPECT_EQ(getName->toString().view(), "FUNCTION getName");
    EXPECT_STREQ(record(getName)->argsstring, "() const");
    // The argument count includes the receiver, so "() const", with no declared parameters, counts
    // 1.
    EXPECT_EQ(getName->getArgCount(), 1u);  // the receiver

    bool sawHeader = false, sawDirectory = false, sawVariable = false;
    for (const DoxyElement* r : allRecords()) {
        // File records carry "(-1)" in place of a line number, as enumerator records do below.
        if (r->kind == IReflectedThing::FILE && std::strcmp(r->name, "Object.h") == 0) {
            sawHeader = true;
            EXPECT_TRUE(std::strstr(r->locationstr, "Object.h(-1)") != nullptr);
            EXPECT_STREQ(r->argsstring, "(null)");
        }
        if (r->kind == IReflectedThing::DIR && std::strcmp(r->name, "src/core") == 0) {
            sawDirectory = true;
            EXPECT_EQ(r->toString().view(), "DIR src/core");
        }
        if (std::strcmp(r->qualifiedName, "Object::staticType") == 0) {
            sawVariable = true;
            EXPECT_EQ(r->toString().view(), "DIR staticType");
        }
        if (r->kind == IReflectedThing::ENUMVALUE) {
            EXPECT_STREQ(r->locationstr, "(-1)");
        }
    }
    EXPECT_TRUE(sawHeader);
    EXPECT_TRUE(sawDirectory);
    EXPECT_TRUE(sawVariable);
}

// The argument count is chosen to differ from paramCount in every case: a record with paramCount 0
// gets one argument and any other gets none. Each call must come back as CALL_FAILURE with
// WRONG_ARGUMENT_COUNT. The default-constructed Variants are therefore never converted.
TEST_F(ReflectionDatabaseTest, EveryInvokerChecksItsArgumentCountFirst) {
    // A call with the wrong number of arguments reaches every generated
    // invoker and must be refused before anything runs.
    size_t invokers = 0;
    for (const DoxyElement* r : allRecords()) {
        if (r->kind != IReflectedThing::FUNCTION || !r->function_invoker)
            continue;
        ++invokers;
        SavedArguments args(r->paramCount == 0 ? 1 : 0);
        ErrorReturn<Variant> result = r->do_call(args);
        EXPECT_EQ(result.code.getCode(), ErrorCode::CALL_FAILURE) << r->qualifiedName;
        EXPECT_EQ(result.code.getHRESULT(), IReflectedThing::WRONG_ARGUMENT_COUNT) << r->qualifiedName;
    }
    // A floor so that the check cannot pass by finding no invokers.
    EXPECT_GT(invokers, 100u);
}

// ---- classes by name --------------------------------------------------------

TEST_F(ReflectionDatabaseTest, ConstructibleClassesConstructAndOthersRefuse) {
    // Every reflected class of the engine: found under its own name, its
    // staticType is that record; with a factory it builds an object of its
    // class, without one it refuses (invalid handle, a warning, NOT_CALLABLE).
    objtest::LogCapture log;
    size_t constructible = 0, abstract = 0;
    for (const DoxyElement* r : allRecords()) {
        if (!isReflectedClass(*r))
            continue;
        SCOPED_TRACE(r->qualifiedName);
        // The provider must hand back the very record that describes the class, not an equal copy.
        EXPECT_EQ(type(r->qualifiedName).get(), r);
        // constructor_invoker decides the branch. A constructible class also has function_invoker,
        // because calling its record constructs an object. A class without a factory has neither.
        if (r->constructor_invoker) {
            ++constructible;
            ASSERT_NE(r->function_invoker, nullptr);
            Handle<Object> h = r->construct(category);
            made.push_back(h);
            Object* obj = ObjectMap().lookup(h);
            ASSERT_NE(obj, nullptr);
            EXPECT_EQ(obj->getType().get(), r);
            EXPECT_TRUE(r->isSubclassOf(ReflectorPtr(Object::staticType)));
        } else {
            ++abstract;
            EXPECT_EQ(r->function_invoker, nullptr);
            // An unchanged object count shows that the refused construct left no object behind.
            size_t before = ObjectMap().getObjectCount();
            EXPECT_FALSE(r->construct(category).isValid());
            EXPECT_EQ(ObjectMap().getObjectCount(), before);
            SavedArguments none(0);
            EXPECT_EQ(r->do_call(none).code.getCode(), ErrorCode::NOT_CALLABLE);
        }
    }
    // Floors on both counts, followed by spot checks of named classes on each side.
    EXPECT_GE(constructible, 10u);
    EXPECT_GE(abstract, 3u);

    for (const char* name : {"Object", "SystemSystem", "TimeSystem", "TimeKeeper", "QPCTimeSource"})
        EXPECT_TRUE(type(name) && record(type(name))->constructor_invoker) << name;
    for (const char* name : {"System", "TimeSource"})
        EXPECT_TRUE(type(name) && !record(type(name))->constructor_invoker) << name;
}

TEST_F(ReflectionDatabaseTest, EngineClassesAreCreatedAndDrivenByName) {
    // Calling a class record with any arguments creates one object.
    SavedArguments three = pack({Variant(int32_t(1)), Variant(str("x")), Variant(2.5)});
    // The three arguments have unrelated types and the call still succeeds. The result is a
    // Variant holding the new object's handle.
    ErrorReturn<Variant> made1 = type("TimeKeeper")->do_call(three);
    ASSERT_EQ(made1.code.getCode(), ErrorCode::SUCCESS);
    ASSERT_EQ(made1.value.getType(), Variant::VT_HANDLE);
    Handle<Object> keeper = made1.value.get<Handle<Object>>().value;
    // Recorded so that TearDown destroys it. The checked cast then confirms its class.
    made.push_back(keeper);
    ASSERT_TRUE(checked_handle_cast<TimeKeeper>(keeper).lookup());

    // Members by name, inherited ones included.
    ASSERT_EQ(callMember(keeper, "setName", {Variant(str("clock"))}).code.getCode(), ErrorCode::SUCCESS);
    // The Variant holds a String, and get returns an ErrorReturn whose value is read here.
    ErrorReturn<Variant> name = callMember(keeper, "getName");
    EXPECT_EQ((name.value.get<String>().value).view(), "clock");
    ErrorReturn<Variant> typed = callMember(keeper, "getTypedHandle");
    // The handle returned must be the same one the object was created under.
    EXPECT_EQ(typed.value.get<Handle<Object>>().value, keeper);

    // Properties by name, through the object's own accessors.
    Object* obj = ObjectMap().lookup(keeper);
    // Writing the "name" property goes through the setter, so getName sees the new text.
    EXPECT_EQ(obj->setPropertyValue(str("name"), Variant(str("timer"))).getCode(), ErrorCode::SUCCESS);
    EXPECT_EQ(obj->getName().view(), "timer");
    // The read-only "type" property yields the class record as a ReflectorPtr.
    ErrorReturn<Variant> typeProperty = obj->getPropertyValue(str("type"));
    EXPECT_EQ(typeProperty.value.get<ReflectorPtr>().value.get(), TimeKeeper::staticType);
    EXPECT_EQ(obj->getPropertyValue(str("noSuchProperty")).code.getCode(), ErrorCode::NO_SUCH_PROPERTY);
}

TEST_F(ReflectionDatabaseTest, TheDocumentedOverloadsWinTheirNames) {
    // Of the getSystem overloads, the name resolves to the one whose argsstring is "(String
    // type)".
    ReflectorPtr getSystem = type("getSystem");
    ASSERT_TRUE(getSystem);
    EXPECT_STREQ(record(getSystem)->argsstring, "(String type)");
    // A class record is no String: the String form refuses it.
    SavedArguments byRecord = pack({Variant(ReflectorPtr(TimeSystem::staticType))});
    ErrorReturn<Variant> refused = getSystem->do_call(byRecord);
    EXPECT_EQ(refused.code.getCode(), ErrorCode::CALL_FAILURE);
    EXPECT_EQ(refused.code.getHRESULT(), IReflectedThing::WRONG_ARGUMENT_TYPE);

    // The qualified-name lookup and Object's own getMember must agree on the same overload.
    ReflectorPtr ancestor = type("Object::getAncestorOfType");
    ASSERT_TRUE(ancestor);
    EXPECT_STREQ(record(ancestor)->argsstring, "(const ReflectorPtr &type) const");
    EXPECT_EQ(ReflectorPtr(Object::staticType)->getMember(str("getAncestorOfType")), ancestor);

    // The first declared SetToVariant takes a bool.
    ErrorReturn<Variant> two = type("SetToVariant")->call(int32_t(2));
    ASSERT_EQ(two.code.getCode(), ErrorCode::SUCCESS);
    EXPECT_EQ(two.value.getType(), Variant::VT_BOOL);
    EXPECT_TRUE(two.value.get<bool>().value);
}

TEST_F(ReflectionDatabaseTest, ReflectedFreeFunctionsAreCallableByName) {
    // The argument is a float, while the result is read as a double. π in float precision gives
    // 180 within 1e-4.
    ErrorReturn<Variant> deg = type("RadToDeg")->call(3.1415927f);
    EXPECT_NEAR(deg.value.get<double>().value, 180.0, 1e-4);
    ErrorReturn<Variant> rad = type("DegToRad")->call(180.0f);
    EXPECT_NEAR(rad.value.get<double>().value, 3.1415927, 1e-6);

    // Twenty draws check each range: frand in [0, 1), randomFloat(2, 3) in [2, 3), and
    // randomBinormal in [-1, 1].
    for (int i = 0; i < 20; ++i) {
        double f = type("frand")->call().value.get<double>().value;
        EXPECT_GE(f, 0.0);
        EXPECT_LT(f, 1.0);
        double r = type("randomFloat")->call(2.0f, 3.0f).value.get<double>().value;
        EXPECT_GE(r, 2.0);
        EXPECT_LT(r, 3.0);
        double b = type("randomBinormal")->call().value.get<double>().value;
        EXPECT_GE(b, -1.0);
        EXPECT_LE(b, 1.0);
    }

    // Non-const reference parameters work on the invoker's copies.
    SavedArguments axes = pack({Variant(Vec4(1, 1, 0, 0)), Variant(Vec4(0, 1, 0, 0)), Variant(Vec4(0, 0, 2, 0))});
    ErrorReturn<Variant> ortho = type("makeOrthonormal")->do_call(axes);
    EXPECT_EQ(ortho.code.getCode(), ErrorCode::SUCCESS);
    EXPECT_EQ(ortho.value.getType(), Variant::VT_INVALID);
    EXPECT_EQ(axes[0].get<Vec4>().value.x, 1.0f);

    // A default argument is still an argument.
    SavedArguments pathOnly = pack({Variant(str("a/b"))});
    // One argument is refused with WRONG_ARGUMENT_COUNT. The invoker does not fill in the declared
    // default.
    ErrorReturn<Variant> path = type("getObjectByPath")->do_call(pathOnly);
    EXPECT_EQ(path.code.getHRESULT(), IReflectedThing::WRONG_ARGUMENT_COUNT);
    SavedArguments none(0);
    // A function with no parameters succeeds on an empty argument list.
    EXPECT_EQ(type("cremateDeadObjects")->do_call(none).code.getCode(), ErrorCode::SUCCESS);

    // Free functions off the reflected list have records and no invoker.
    ReflectorPtr seed = type("seedRand15");
    ASSERT_TRUE(seed);
    SavedArguments one = pack({Variant(int32_t(1))});
    EXPECT_EQ(seed->do_call(one).code.getCode(), ErrorCode::NOT_CALLABLE);
}

// ---- the test binary's own generated classes ----------------------------------

TEST_F(ReflectionDatabaseTest, AReflectedClassInAHeaderIsReachableByName) {
    ReflectorPtr probeClass = type("GenProbe");
    ASSERT_TRUE(probeClass);
    EXPECT_EQ(probeClass.get(), GenProbe::staticType);
    EXPECT_TRUE(probeClass->isSubclassOf(ReflectorPtr(Object::staticType)));
    EXPECT_TRUE(type("GenProbeChild")->isSubclassOf(probeClass));
    // An unrelated class is not a subclass, even though both derive from Object.
    EXPECT_FALSE(probeClass->isSubclassOf(type("GenPartner")));

    Handle<GenProbe> probe = make<GenProbe>("GenProbe");
    ASSERT_TRUE(probe.lookup());
    EXPECT_EQ(probe.lookup()->getType().get(), GenProbe::staticType);

    // The abstract one refuses.
    size_t objects = ObjectMap().getObjectCount();
    EXPECT_FALSE(type("GenAbstractProbe")->construct(category).isValid());
    EXPECT_EQ(ObjectMap().getObjectCount(), objects);
}

TEST_F(ReflectionDatabaseTest, GeneratedInvokersPickTheirOverloadAndCheckArguments) {
    Handle<GenProbe> probe = make<GenProbe>("GenProbe");
    // Set directly so that the one-argument add has a known base: 2 + 10 gives 12.
    probe.lookup()->count = 10;

    // Each "add" record calls its own overload, though they are declared
    // through the class's typedef.
    std::vector<ReflectorPtr> adds;
    // The member list keeps declaration order, so adds[0..2] follow the header's order.
    for (const ReflectorPtr& m : GenProbe::staticType->getMemberList())
        if (std::string(m->getName().view()) == "add")
            adds.push_back(m);
    ASSERT_EQ(adds.size(), 3u);
    EXPECT_EQ(type("GenProbe::add"), adds[0]);  // the first declared one
    EXPECT_EQ(GenProbe::staticType->getMember(str("add")), adds[0]);
    // The receiver is passed as the first call argument. The expected results are 5 for two ints,
    // 12 for one int plus count, and 5.5 for two doubles.
    EXPECT_EQ(adds[0]->call(probe, 2, 3).value.get<int32_t>().value, 5);
    EXPECT_EQ(adds[1]->call(probe, 2).value.get<int32_t>().value, 12);
    EXPECT_DOUBLE_EQ(adds[2]->call(probe, 2.0, 3.0).value.get<double>().value, 5.5);

    // Static and private members, enumerations and ErrorReturn results.
    EXPECT_EQ(type("GenProbe::twice")->call(21).value.get<int32_t>().value, 42);
    // A private member is still reachable by name through its record.
    EXPECT_EQ(callMember(probe, "getSecretLevel").value.get<int32_t>().value, 3);
    // The enumerator is passed as an int32 Variant and lands in the object, as getShade shows.
    EXPECT_EQ(callMember(probe, "setShade", {Variant(int32_t(GenProbe::SHADE_BRIGHT))}).code.getCode(),
              ErrorCode::SUCCESS);
    EXPECT_EQ(probe.lookup()->getShade(), GenProbe::SHADE_BRIGHT);
    // The error code and the value both come back: checkedHalf(7) reports OUT_OF_BOUNDS and still
    // carries 3.
    ErrorReturn<Variant> half = callMember(probe, "checkedHalf", {Variant(int32_t(7))});
    EXPECT_EQ(half.code.getCode(), ErrorCode::OUT_OF_BOUNDS);
    EXPECT_EQ(half.value.get<int32_t>().value, 3);

    // Virtual members dispatch to the object's own override.
    Handle<GenProbeChild> child = make<GenProbeChild>("GenProbeChild");
    // The record comes from the base class, yet a GenProbeChild receiver yields "child".
    ReflectorPtr describe = GenProbe::staticType->getMember(str("describe"));
    EXPECT_EQ((describe->call(child).value.get<String>().value).view(), "child");

    // The default argument counts; a handle argument of the wrong class and
    // a receiver of the wrong class are refused.
    ErrorReturn<Variant> scaledShort = callMember(probe, "scaled");
    EXPECT_EQ(scaledShort.code.getHRESULT(), IReflectedThing::WRONG_ARGUMENT_COUNT);
    Handle<GenPartner> partner = make<GenPartner>("GenPartner");
    ErrorReturn<Variant> wrongArg = callMember(partner, "visit", {Variant(partner)});
    EXPECT_EQ(wrongArg.code.getHRESULT(), IReflectedThing::WRONG_ARGUMENT_TYPE);
    // getVisits belongs to GenPartner, so a GenProbe receiver is refused with BAD_THIS_POINTER.
    EXPECT_EQ(type("GenPartner::getVisits")->call(probe).code.getHRESULT(), IReflectedThing::BAD_THIS_POINTER);

    // The handle form of "touch" is callable although a friend declaration
    // of GenPartner comes first; the reference form has no invoker.
    EXPECT_EQ(callMember(probe, "touch", {Variant(partner)}).code.getCode(), ErrorCode::SUCCESS);
    // The handle form ran exactly once on the partner.
    EXPECT_EQ(partner.lookup()->getVisits(), 1);
    // Both touch records are counted, and only one of them may carry an invoker.
    size_t touchRecords = 0, callableTouches = 0;
    for (const ReflectorPtr& m : GenProbe::staticType->getMemberList())
        if (std::string(m->getName().view()) == "touch") {
            ++touchRecords;
            callableTouches += record(m)->function_invoker != nullptr;
        }
    EXPECT_EQ(touchRecords, 2u);
    EXPECT_EQ(callableTouches, 1u);

    // Records without invokers: templates, operators, constructors, pointers.
    for (const char* name : {"echo", "operator==", "GenProbe", "usePointer"}) {
        ReflectorPtr m = GenProbe::staticType->getMember(str(name));
        ASSERT_TRUE(m) << name;
        EXPECT_EQ(record(m)->function_invoker, nullptr) << name;
    }
}

TEST_F(ReflectionDatabaseTest, PropertiesFollowTheMemberListOrderAndTheLastSetterWins) {
    // Property names come out in this exact order, 12 of them, inherited ones included.
    std::vector<std::string> names;
    for (const PropertyDesc& p : GenProbe::staticType->getPropertyList())
        names.push_back(std::string(p.getName().view()));
    EXPECT_EQ(names, (std::vector<std::string>{"type", "typedHandle", "count", "label", "shade", "mood", "partner",
                                               "handle", "parent", "name", "pattern", "secretLevel"}));

    Handle<GenProbe> probe = make<GenProbe>("GenProbe");
    Object* obj = ObjectMap().lookup(probe);
    // "count" keeps its last setter, the double one.
    EXPECT_EQ(obj->setPropertyValue(str("count"), Variant(int32_t(3))).getCode(), ErrorCode::SUCCESS);
    EXPECT_EQ(probe.lookup()->count, 30);
    EXPECT_EQ(obj->getPropertyValue(str("count")).value.get<int32_t>().value, 30);
    EXPECT_EQ(obj->setPropertyValue(str("label"), Variant(str("lamp"))).getCode(), ErrorCode::SUCCESS);
    EXPECT_EQ((obj->getPropertyValue(str("label")).value.get<String>().value).view(), "lamp");
    // The private secretLevel can be written and read back as 80.
    EXPECT_EQ(obj->setPropertyValue(str("secretLevel"), Variant(int32_t(80))).getCode(), ErrorCode::SUCCESS);
    EXPECT_EQ(obj->getPropertyValue(str("secretLevel")).value.get<int32_t>().value, 80);
    // "handle" can be read but not written, so the write gives PROPERTY_NOT_WRITABLE.
    EXPECT_EQ(obj->setPropertyValue(str("handle"), Variant(probe)).getCode(), ErrorCode::PROPERTY_NOT_WRITABLE);

    // The child's own setCount(Count) hides the base's of the same
    // signature and comes first under its name, but the base's double
    // setter still follows it in the list and wins the property.
    Handle<GenProbeChild> child = make<GenProbeChild>("GenProbeChild");
    // The direct call reaches the child's setCount: 5 becomes 1005. The property write of 4 gives
    // 40, like the base's.
    EXPECT_EQ(callMember(child, "setCount", {Variant(int32_t(5))}).code.getCode(), ErrorCode::SUCCESS);
    EXPECT_EQ(child.lookup()->count, 1005);
    Object* childObj = ObjectMap().lookup(child);
    EXPECT_EQ(childObj->setPropertyValue(str("count"), Variant(int32_t(4))).getCode(), ErrorCode::SUCCESS);
    EXPECT_EQ(child.lookup()->count, 40);
    // The child's list holds "describe" exactly once.
    size_t describes = 0;
    for (const ReflectorPtr& m : GenProbeChild::staticType->getMemberList())
        describes += std::string(m->getName().view()) == "describe";
    EXPECT_EQ(describes, 1u);  // the override replaces the base's entry
}

// ---- enumerations -----------------------------------------------------------

TEST(EnumNamesTest, ValuesPrintByTheirFirstDeclaredName) {
    // Each case pairs the printed text with what the test expects. With true as the second
    // argument, the name is qualified as Scope::Enum::VALUE. A value with no declared name prints
    // "<invalid enum value>" in either form. For example, Shade 4 and 12 print names while 5 does
    // not, and ValueType 10 prints VT_NUM_TYPES while 11 does not.
    struct Case {
        String got;
        const char* expected;
    };
    Case cases[] = {
        {enumToString(IReflectedThing::Kind(1)), "DEFINE"},
        {enumToString(IReflectedThing::Kind(2)), "DIR"},
        {enumToString(IReflectedThing::Kind(1), true), "IReflectedThing::Kind::DEFINE"},
        {enumToString(Variant::ValueType(0)), "VT_INVALID"},
        {enumToString(Variant::ValueType(10)), "VT_NUM_TYPES"},
        {enumToString(Variant::ValueType(11)), "<invalid enum value>"},
        {enumToString(Variant::ValueType(11), true), "<invalid enum value>"},
        {enumToString(Variant::ValueType(-1), true), "<invalid enum value>"},
        {enumToString(VectorComponentID(0)), "X_COMPONENT"},
        {enumToString(VectorComponentID(3)), "W_COMPONENT"},
        {enumToString(ErrorCode::CALL_FAILURE), "CALL_FAILURE"},
        {enumToString(IReflectedThing::WRONG_ARGUMENT_COUNT), "WRONG_ARGUMENT_COUNT"},
        {enumToString(GenProbe::Shade(4)), "SHADE_DIM"},
        {enumToString(GenProbe::Shade(12)), "SHADE_MASK"},
        {enumToString(GenProbe::Shade(5)), "<invalid enum value>"},
        {enumToString(GenProbe::Mood::Wary, true), "GenProbe::Mood::Wary"},
        {enumToString(GenProbe::Mood(static_cast<uint8_t>('W' + 1))), "Scared"},
        {enumToString(PoolAllocator::DeadCanaries(2)), "RightCanaryDied"},
        {enumToString(PoolAllocator::BothCanariesDied, true), "PoolAllocator::DeadCanaries::BothCanariesDied"},
        {enumToString(TransformComponent::TransformMatrixFlags(0)), "INTO_NATIVE_SPACE"},
        {enumToString(ProfilerSystem::ET_END, true), "ProfilerSystem::EventType::ET_END"},
        {enumToString(ProfilerSystem::CounterType(2), true), "ProfilerSystem::CounterType::CT_COUNT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got.view(), c.expected);
}

// Bare names and fully qualified names convert, and DEFINE and TYPEDEF share value 1. A partly
// qualified name, a change of case, a leading or trailing space and the empty string all give -1.
TEST(EnumNamesTest, NamesConvertBackExactly) {
    using Kind = IReflectedThing::Kind;
    struct Case {
        const char* name;
        int32_t expected;
    };
    Case cases[] = {
        {"TYPEDEF", 1},
        {"IReflectedThing::Kind::TYPEDEF", 1},
        {"DEFINE", 1},
        {"NAMESPACE", 8},
        {"Kind::TYPEDEF", -1},
        {"typedef", -1},
        {" TYPEDEF", -1},
        {"TYPEDEF ", -1},
        {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int32_t>(stringToEnum<Kind>(str(c.name))), c.expected) << c.name;
    // An alternative name maps to the same value: SHADE_GLOOM gives SHADE_DIM.
    EXPECT_EQ(stringToEnum<GenProbe::Shade>(str("SHADE_GLOOM")), GenProbe::SHADE_DIM);
    EXPECT_EQ(stringToEnum<GenProbe::Mood>(str("Wary")), GenProbe::Mood::Wary);
    // All bits of the underlying type for an unknown name.
    EXPECT_EQ(static_cast<uint8_t>(stringToEnum<GenProbe::Mood>(str("Bold"))), 0xFF);
    // The text passed in must still read the same after the conversion.
    String original = str("CALL_FAILURE");
    EXPECT_EQ(stringToEnum<ErrorCode::Code>(original), ErrorCode::CALL_FAILURE);
    EXPECT_EQ(original.view(), "CALL_FAILURE");
}

TEST_F(ReflectionDatabaseTest, EnumerationRecordsAgreeWithTheNameTables) {
    // The record's 13 enumerators must agree with the name table: each name converts to the
    // record's own enum value, and each qualified name is the enumeration's name plus "::" plus
    // the enumerator's name.
    ReflectorPtr kind = type("IReflectedThing::Kind");
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->getKind(), IReflectedThing::ENUM);
    IReflectedThing::MemberList values = kind->getMemberList();
    ASSERT_EQ(values.size(), 13u);
    for (const ReflectorPtr& v : values) {
        EXPECT_EQ(v->getKind(), IReflectedThing::ENUMVALUE);
        EXPECT_EQ(static_cast<uint64_t>(stringToEnum<IReflectedThing::Kind>(v->getName())), v->getEnumValue());
        EXPECT_EQ(v->getQualifiedName().view(), "IReflectedThing::Kind::" + std::string(v->getName().view()));
    }
    // A private enumeration's values come from its declaration's text.
    ReflectorPtr secret = type("GenProbe::Secret");
    ASSERT_TRUE(secret);
    EXPECT_EQ(secret->getMember(str("SECRET_HIGH"))->getEnumValue(), 80u);
    EXPECT_FALSE(type("GenProbe::Secret::SECRET_HIGH"));  // enumerators are not registered

    // Enumerators in declaration order: the bit flags first, the empty set
    // of flags last; the pool's canary states are there too.
    ReflectorPtr flags = type("TransformComponent::TransformMatrixFlags");
    ASSERT_TRUE(flags);
    IReflectedThing::MemberList flagValues = flags->getMemberList();
    ASSERT_EQ(flagValues.size(), 10u);
    EXPECT_EQ(flagValues.front()->getName().view(), "OMIT_TRANSLATE");
    EXPECT_EQ(flagValues.back()->getName().view(), "INTO_NATIVE_SPACE");
    ReflectorPtr canaries = type("PoolAllocator::DeadCanaries");
    ASSERT_TRUE(canaries);
    EXPECT_EQ(canaries->getMemberList().size(), 4u);
    // The profiler's enumerations belong to the profiler.
    for (const char* name : {"ProfilerSystem::EventType", "ProfilerSystem::CounterType"}) {
        ReflectorPtr e = type(name);
        ASSERT_TRUE(e) << name;
        EXPECT_EQ(e->getMemberList().size(), 4u) << name;
    }
    EXPECT_FALSE(type("EventType"));
}

// ---- binding ----------------------------------------------------------------

TEST_F(ReflectionDatabaseTest, BindingIsOnceAndAFreshBindFindsEveryName) {
    // Extra initAutoReflector calls must leave the name count, Object's member list pointer and
    // its factory unchanged, and must log nothing containing "Reflection database".
    objtest::LogCapture log;
    size_t names = AutoReflector::getAutoReflector().size();
    const DoxyElement* object = record(ReflectorPtr(Object::staticType));
    const DoxyRef* members = object->members;
    auto factory = object->constructor_invoker;
    AutoReflector::initAutoReflector();
    AutoReflector::initAutoReflector();
    EXPECT_EQ(AutoReflector::getAutoReflector().size(), names);
    EXPECT_EQ(object->members, members);
    EXPECT_EQ(object->constructor_invoker, factory);
    EXPECT_FALSE(log.contains("Reflection database"));

    // Binding the engine's database into a new provider enters each class,
    // enumeration and function name once.
    std::set<std::string> expected;
    const AutoReflector::Database& engine = AutoReflector::engineDatabase();
    for (const DoxyElement* r : std::vector<const DoxyElement*>(engine.records, engine.records + engine.recordCount))
        if (r->kind == IReflectedThing::CLASS || r->kind == IReflectedThing::ENUM ||
            r->kind == IReflectedThing::FUNCTION)
            expected.insert(r->qualifiedName);
    AutoReflector::Provider fresh;
    // Only the engine's database is bound here: Object is found and GenProbe is not.
    AutoReflector::bindDatabase(AutoReflector::engineDatabase(), fresh);
    EXPECT_EQ(fresh.size(), expected.size());
    EXPECT_EQ(fresh.getType(str("Object")).get(), Object::staticType);
    EXPECT_FALSE(fresh.getType(str("GenProbe")));  // the test binary's database is separate
}

}  // namespace
