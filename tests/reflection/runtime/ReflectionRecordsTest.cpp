// Reflected things, ReflectorPtr, the call forms, the records and the type
// registry.

#include "support/ReflectionTestClasses.h"

#include "core/base/Logger.h"
#include "core/object/ObjectMap.h"
#include "reflection/database/AutoReflector.h"
#include "reflection/database/DoxyElement.h"
#include "reflection/runtime/IReflectionProvider.h"
#include "reflection/runtime/Reflection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Asks the registry, which asks its providers; answers a null pointer when none knows the name.
ReflectorPtr typeRecord(const char* name) {
    return Reflection().getType(String::fromStaticCString(name));
}

// ---- ReflectorPtr ----------------------------------------------------------

TEST(ReflectorPtrTest, NullPointerIsFalseAndTakesNoReference) {
    // Copying and assigning a null pointer keep it null and equal to a default-constructed one.
    ReflectorPtr p(nullptr);
    ReflectorPtr copy(p);
    ReflectorPtr assigned;
    assigned = p;
    EXPECT_FALSE(p);
    EXPECT_TRUE(!p);
    EXPECT_EQ(p, ReflectorPtr());
}

TEST(ReflectorPtrTest, EveryHolderHoldsExactlyOneReference) {
    RtCountingThing thing;
    RtCountingThing other;
    {
        ReflectorPtr a(&thing);
        EXPECT_EQ(thing.held(), 1);
        ReflectorPtr b(a);
        ReflectorPtr c;
        c = b;
        EXPECT_EQ(thing.held(), 3);

        const ReflectorPtr& alias = c;
        // Assigning c to itself through an alias must neither release the thing nor count it
        // twice.
        c = alias;  // self-assignment: count unchanged, thing kept
        EXPECT_EQ(thing.held(), 3);
        EXPECT_EQ(c.get(), &thing);

        // Moving transfers b's reference rather than adding one, so three holders remain: a, moved
        // and c.
        ReflectorPtr moved(std::move(b));
        EXPECT_EQ(thing.held(), 3);
        c = ReflectorPtr(&other);
        EXPECT_EQ(thing.held(), 2);
        EXPECT_EQ(other.held(), 1);
        moved.reset();
        EXPECT_EQ(thing.held(), 1);

        EXPECT_TRUE(a);
        EXPECT_EQ(a, ReflectorPtr(&thing));
        EXPECT_NE(a, c);
        // Distinct pointers are strictly ordered: exactly one of a < c and c < a holds.
        EXPECT_NE(a < c, c < a);
    }
    EXPECT_EQ(thing.held(), 0);
    EXPECT_EQ(other.held(), 0);
}

// ---- the call forms ----------------------------------------------------------

TEST(ReflectionCallFormTest, ValuesArePackedThroughTheirVariantConversion) {
    // The call forms pack each argument into a Variant and pass the list to do_call;
    // RtCountingThing records it in lastArgs and answers with how many it got.
    RtCountingThing fn;
    EXPECT_EQ(fn.call().value.get<int32_t>().value, 0);
    EXPECT_EQ(fn.lastArgs.size(), 0u);

    // Integer arguments, signed or unsigned, become VT_INT64, so 4294967295u keeps its value; a
    // float stays VT_FLOAT and reads back as the float's widened value, not as 0.1.
    fn.call(-1, 4294967295u, 0.1f, true);
    ASSERT_EQ(fn.lastArgs.size(), 4u);
    EXPECT_EQ(fn.lastArgs[0].getType(), Variant::VT_INT64);
    EXPECT_EQ(fn.lastArgs[0].get<int64_t>().value, -1);
    EXPECT_EQ(fn.lastArgs[1].get<int64_t>().value, 4294967295LL);
    EXPECT_EQ(fn.lastArgs[2].getType(), Variant::VT_FLOAT);
    EXPECT_EQ(fn.lastArgs[2].get<double>().value, static_cast<double>(0.1f));
    EXPECT_EQ(fn.lastArgs[3].getType(), Variant::VT_BOOL);

    // A handle of any object type is stored as VT_HANDLE equal to the Object handle; a Variant
    // argument passes through as it is.
    Handle<Object> h = unchecked_handle_cast<Object>(rtMake<RtDerived>());
    ErrorReturn<Variant> r = fn.call(unchecked_handle_cast<RtDerived>(h), Variant("x"_s));
    ASSERT_EQ(fn.lastArgs.size(), 2u);
    EXPECT_EQ(fn.lastArgs[0].getType(), Variant::VT_HANDLE);
    EXPECT_EQ(fn.lastArgs[0].get<Handle<Object>>().value, h);
    EXPECT_EQ(fn.lastArgs[1].getType(), Variant::VT_STRING);
    // The result is do_call's, unchanged.
    EXPECT_EQ(r.value.get<int32_t>().value, 2);
}

// ---- records -----------------------------------------------------------------

class ReflectionRecordTest : public ::testing::Test {
protected:
    void SetUp() override { bindReflectionTestRecords(); }
};

// The text form is the kind name from getKindName followed by the short name: a variable reads
// DIR, TYPEDEF reads DEFINE and an out-of-range kind such as 9 reads "<invalid enum value>".
TEST_F(ReflectionRecordTest, TextFormsNameTheKindByItsFirstName) {
    EXPECT_EQ(rtRecord("RtBase::add").toString().view(), "FUNCTION add");
    EXPECT_EQ(rtRecord("RtBase::staticType").toString().view(), "DIR staticType");
    EXPECT_EQ(rtRecord("RtBase").toString().view(), "CLASS RtBase");
    EXPECT_EQ(rtRecord("RtBase::Mode::MODE_RUN").toString().view(), "ENUMVALUE MODE_RUN");
    EXPECT_EQ(rtRecord("RtBase::add").getQualifiedName().view(), "RtBase::add");
    EXPECT_EQ(rtRecord("RtBase::add").getName().view(), "add");
    EXPECT_EQ(rtRecord("RtBase::add").getDefinitionLocation().view(), "tests/ReflectionTestClasses.h(1)");
    EXPECT_STREQ(IReflectedThing::getKindName(IReflectedThing::TYPEDEF), "DEFINE");
    EXPECT_STREQ(IReflectedThing::getKindName(9), "<invalid enum value>");
    EXPECT_STREQ(IReflectedThing::getCallFailureName(3), "WRONG_ARGUMENT_COUNT");
    EXPECT_EQ(rtRecord("RtBase").getReflectionProvider(), &AutoReflector::getAutoReflector());
    // Only enum values carry a number; any other record answers 0.
    EXPECT_EQ(rtRecord("RtBase::Mode::MODE_RUN").getEnumValue(), 7u);
    EXPECT_EQ(rtRecord("RtBase::add").getEnumValue(), 0u);
}

TEST_F(ReflectionRecordTest, GetMemberFindsTheFirstNonVariableOfThatExactName) {
    // Looks members up in RtBase and then in its bases, so inherited functions are found but the
    // class's own getType comes before Object's.
    const IReflectedThing& base = *RtBase::staticType;
    struct Case {
        const char* name;
        const char* expected;  // qualified name of the answer, null for none
    } cases[] = {
        {"add", "RtBase::add"},
        {"setValue", "RtBase::setValue"},  // the first overload
        {"getName", "Object::getName"},    // inherited
        {"getType", "RtBase::getType"},    // the class's own, not Object's
        {"staticType", nullptr},           // a variable
        {"getStuff", nullptr},             // a variable named like a getter
        {"ADD", nullptr},
        {"ad", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        ReflectorPtr m = base.getMember(String::fromStaticCString(c.name));
        if (!c.expected) {
            EXPECT_FALSE(m) << c.name;
            continue;
        }
        ASSERT_TRUE(m) << c.name;
        EXPECT_EQ(m->getQualifiedName().view(), c.expected);
    }
    // The first overload answered is the very record, not a copy.
    EXPECT_EQ(base.getMember("setValue"_s).get(), &rtRecord("RtBase::setValue"));

    // An enum's members are its values, found by short name.
    ReflectorPtr run = rtRecord("RtBase::Mode").getMember("MODE_RUN"_s);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->getKind(), IReflectedThing::ENUMVALUE);
    EXPECT_EQ(run->getEnumValue(), 7u);
    EXPECT_FALSE(rtRecord("RtBase::add").getMember("add"_s));
}

TEST_F(ReflectionRecordTest, MemberListsAreCopiesOfEveryEntryVariablesIncluded) {
    // Each call returns a new vector: equal contents, separate storage.
    IReflectedThing::MemberList first = RtBase::staticType->getMemberList();
    IReflectedThing::MemberList second = RtBase::staticType->getMemberList();
    EXPECT_EQ(first, second);
    EXPECT_NE(first.data(), second.data());
    ASSERT_FALSE(first.empty());
    // Unlike getMember, the list includes variables, and staticType comes first.
    EXPECT_EQ(first.front().get(), &rtRecord("RtBase::staticType"));
    // Counts entries whose qualified name starts with the 8 characters "RtBase::"; a longer list
    // means entries from bases follow.
    size_t own = 0;
    for (const ReflectorPtr& m : first)
        own += std::strncmp(static_cast<const DoxyElement*>(m.get())->qualifiedName, "RtBase::", 8) == 0;
    EXPECT_GT(first.size(), own);  // inherited members follow
    EXPECT_TRUE(rtRecord("RtBase::add").getMemberList().empty());
}

TEST_F(ReflectionRecordTest, SubclassTestIsIdentityOrMembershipInAllBases) {
    // Bases are checked through each record's list of all bases, so an indirect base of Object
    // counts for RtDerived.
    ReflectorPtr base(RtBase::staticType), derived(RtDerived::staticType), object(Object::staticType);
    ReflectorPtr stringizable = object->getMember("toString"_s);
    const DoxyElement* objectRecord = static_cast<const DoxyElement*>(Object::staticType);
    // Object's second listed base, reached from RtDerived only through Object.
    ReflectorPtr iStringizable(objectRecord->allBases[1].obj);
    RtCountingThing notARecord;

    EXPECT_TRUE(base->isSubclassOf(base));
    EXPECT_TRUE(derived->isSubclassOf(base));
    EXPECT_TRUE(derived->isSubclassOf(object));
    EXPECT_TRUE(derived->isSubclassOf(iStringizable));
    EXPECT_FALSE(base->isSubclassOf(derived));
    EXPECT_FALSE(base->isSubclassOf(ReflectorPtr(RtOther::staticType)));
    // A null pointer, something that is not a record, and a function record are never bases.
    EXPECT_FALSE(base->isSubclassOf(ReflectorPtr()));
    EXPECT_FALSE(base->isSubclassOf(ReflectorPtr(&notARecord)));
    EXPECT_FALSE(base->isSubclassOf(stringizable));  // a function, not a base
}

// Variables, enums, an abstract class and members without an invoker fail with NOT_CALLABLE, no
// HRESULT and an invalid Variant.
TEST_F(ReflectionRecordTest, RecordsWithoutInvokerAnswerNotCallable) {
    for (const char* name :
         {"RtBase::staticType", "RtBase::Mode", "RtAbstract", "RtBase::getHidden", "RtBase::usePointer"}) {
        SavedArguments args(0);
        ErrorReturn<Variant> r = rtRecord(name).do_call(args);
        EXPECT_EQ(r.code.getCode(), ErrorCode::NOT_CALLABLE) << name;
        EXPECT_EQ(r.code.getHRESULT(), 0) << name;
        EXPECT_EQ(r.value.getType(), Variant::VT_INVALID) << name;
    }
}

// Without a factory, construct answers the invalid handle, adds nothing to the object map and logs
// a warning.
TEST_F(ReflectionRecordTest, ConstructingWithoutFactoryGivesTheInvalidHandleAndAWarning) {
    for (const char* name : {"RtAbstract", "RtBase::add", "RtBase::Mode"}) {
        size_t objects = ObjectMap().getObjectCount();
        uint32_t logged = Logger().getLogCount();
        Handle<Object> h = rtRecord(name).construct(rtCategory());
        EXPECT_FALSE(h.isValid()) << name;
        EXPECT_EQ(ObjectMap().getObjectCount(), objects) << name;
        ASSERT_GT(Logger().getLogCount(), logged) << name;
        EXPECT_EQ(Logger().getHistory().back().level, Logger_::I_WARNING);
    }
}

// ---- the type registry --------------------------------------------------------

// Knows one name of its own, and claims "RtBase" too (which the records'
// provider, asked first, must keep answering).
class RtExtraProvider : public IReflectionProvider {
public:
    RtCountingThing thing;
    // Claims a name of its own and also "RtBase", so the test shows which provider answers first.
    ReflectorPtr getType(const String& name) const override {
        if (name == "RtOnlyInExtraProvider"_s || name == "RtBase"_s)
            return ReflectorPtr(&thing);
        return ReflectorPtr();
    }
};

TEST_F(ReflectionRecordTest, ProviderIndexesClassesEnumsAndFunctionsFirstRecordWinning) {
    // Repeated lookups give the same record, and an overloaded name gives its first overload.
    EXPECT_EQ(typeRecord("RtBase").get(), RtBase::staticType);
    EXPECT_EQ(typeRecord("RtBase"), typeRecord("RtBase"));
    EXPECT_EQ(typeRecord("RtBase::setValue").get(), &rtRecord("RtBase::setValue"));  // the first overload
    EXPECT_EQ(typeRecord("RtBase::Mode")->getKind(), IReflectedThing::ENUM);
    EXPECT_EQ(typeRecord("Object::getName")->getKind(), IReflectedThing::FUNCTION);
    EXPECT_EQ(typeRecord("getObjectByPath")->getKind(), IReflectedThing::FUNCTION);
    // Lookup is exact and case-sensitive; variables, enum values, file names, unknown names and
    // the empty name are not indexed.
    for (const char* absent : {"rtbase", "RtBase::staticType", "RtBase::Mode::MODE_RUN", "Object.h", "RtNoSuch", ""})
        EXPECT_FALSE(typeRecord(absent)) << absent;
}

TEST_F(ReflectionRecordTest, RegistryAsksItsProvidersInOrder) {
    // The flag keeps a repeated run of this test from adding the same provider a second time.
    static RtExtraProvider extra;  // the registry never lets go of a provider
    static bool added = false;
    if (!added) {
        Reflection().addProvider(&extra);
        added = true;
    }
    // The records' provider stays first, so "RtBase" still comes from it while the extra provider
    // answers only its own name.
    EXPECT_EQ(Reflection().getProviders().front(), &AutoReflector::getAutoReflector());
    EXPECT_EQ(typeRecord("RtBase").get(), RtBase::staticType);
    EXPECT_EQ(typeRecord("RtOnlyInExtraProvider").get(), &extra.thing);
    EXPECT_FALSE(typeRecord("RtNoSuch"));
}

TEST_F(ReflectionRecordTest, BindingAgainChangesNothing) {
    // Binding again must not grow the index or replace Object's member table or invoker.
    size_t names = AutoReflector::getAutoReflector().size();
    const DoxyElement* object = static_cast<const DoxyElement*>(Object::staticType);
    const DoxyRef* members = object->members;
    auto invoker = object->function_invoker;
    AutoReflector::initAutoReflector();
    EXPECT_EQ(AutoReflector::getAutoReflector().size(), names);
    EXPECT_EQ(object->members, members);
    EXPECT_EQ(object->function_invoker, invoker);
    EXPECT_EQ(typeRecord("Object").get(), Object::staticType);
}

}  // namespace
