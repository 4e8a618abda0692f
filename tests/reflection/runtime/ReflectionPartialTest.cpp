// Partial function application and Object::bind.

#include "support/ReflectionTestClasses.h"
#include "support/TestHelpers.h"

#include "reflection/database/DoxyElement.h"
#include "reflection/runtime/PartialFunctionApplication.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testhelpers::literal;

// Each test starts with the test records bound and a fresh RtBase as the receiver that bind
// attaches to the function; TearDown kills it only if a test has not already done so.
class ReflectionPartialTest : public ::testing::Test {
protected:
    void SetUp() override {
        bindReflectionTestRecords();
        obj = rtMake<RtBase>();
    }
    void TearDown() override {
        // lookup() is empty once the object has been murdered and cremated (the dead-receiver test
        // does this itself), so the check keeps TearDown from murdering it a second time.
        if (obj.lookup())
            obj.lookup()->murder();
        cremateDeadObjects();
    }
    Handle<RtBase> obj;
};

TEST_F(ReflectionPartialTest, BoundMemberIsCalledWithTheReceiverFirst) {
    // bind looks the member up by name and wraps it with the receiver as the first saved argument,
    // so the reported count is add's two parameters, not three.
    ReflectorPtr add = obj.lookup()->bind(literal("add"));
    ASSERT_TRUE(add);
    EXPECT_EQ(add->getArgCount(), 2u);
    // The call appends 2 and 3 after the receiver, so add receives (receiver, 2, 3) and answers 5.
    ErrorReturn<Variant> r = add->call(2, 3);
    EXPECT_EQ(r.value.get<int32_t>().value, 5);
    EXPECT_EQ(add->call(10, 20).value.get<int32_t>().value, 30);  // bound arguments stay as they were

    // A member with no parameters of its own is called with only the receiver.
    ReflectorPtr describe = obj.lookup()->bind(literal("describe"));
    EXPECT_EQ((describe->call().value.get<String>().value).view(), "base");
    // The member's own failures come back unchanged.
    EXPECT_EQ(add->call(1).code.getHRESULT(), IReflectedThing::WRONG_ARGUMENT_COUNT);
}

TEST_F(ReflectionPartialTest, ForwardsNamesAndAnswersNothingElse) {
    // Only the name, kind, location and argument count come from the wrapped function; the text
    // forms wrap its own; every member, property, base, provider and enum query answers empty,
    // null or zero.
    ReflectorPtr add = obj.lookup()->bind(literal("add"));
    EXPECT_EQ(add->getName().view(), "add");
    EXPECT_EQ(add->toString().view(), "<Partial application of FUNCTION add>");
    EXPECT_EQ(add->getQualifiedName().view(), "<Partial application of RtBase::add>");
    EXPECT_EQ(add->getKind(), IReflectedThing::FUNCTION);
    EXPECT_EQ(add->getDefinitionLocation().view(), "tests/ReflectionTestClasses.h(1)");
    EXPECT_FALSE(add->getMember(literal("add")));
    EXPECT_TRUE(add->getMemberList().empty());
    EXPECT_TRUE(add->getPropertyList().empty());
    EXPECT_EQ(add->getProperty(literal("value")).code.getCode(), ErrorCode::NO_SUCH_PROPERTY);
    EXPECT_FALSE(add->isSubclassOf(ReflectorPtr(RtBase::staticType)));
    EXPECT_EQ(add->getReflectionProvider(), nullptr);
    EXPECT_EQ(add->getEnumValue(), 0u);
    // construct must neither succeed nor create an object in the category it is given.
    uint32_t objects = rtCategory().objectCount;
    EXPECT_FALSE(add->construct(rtCategory()).isValid());
    EXPECT_EQ(rtCategory().objectCount, objects);

    // Binding one value to a three-parameter function leaves two, and argument types shift by the
    // number of bound values: bound index 0 is fn's index 1.
    RtCountingThing fn;
    fn.argCount = 3;
    ReflectorPtr bound = PartialFunctionApplication::construct(ReflectorPtr(&fn), 1);
    EXPECT_EQ(bound->getArgCount(), 2u);
    EXPECT_EQ(bound->getArgType(0), fn.getArgType(1));
}

TEST_F(ReflectionPartialTest, DestroyedOnceWhenTheLastPointerGoes) {
    // The category counts live partial applications, so before and after tell whether exactly one
    // was made and then freed.
    AllocationCategory& category = PartialFunctionApplication::allocationCategory();
    uint32_t before = category.objectCount;
    RtCountingThing fn;
    {
        // The application holds one reference on fn and keeps the two bound values in order.
        ReflectorPtr a = PartialFunctionApplication::construct(ReflectorPtr(&fn), literal("bound"), 2);
        EXPECT_EQ(category.objectCount, before + 1);
        EXPECT_EQ(fn.held(), 1);
        // Copies share one object: dropping a while b and c still hold it must not free it.
        ReflectorPtr b = a;
        {
            ReflectorPtr c = b;
            a = ReflectorPtr();
        }
        EXPECT_EQ(category.objectCount, before + 1);
        // The call's argument goes after the bound ones, so fn gets three arguments and answers 3.
        EXPECT_EQ(b->call(true).value.get<int32_t>().value, 3);
        ASSERT_EQ(fn.lastArgs.size(), 3u);
        EXPECT_EQ((fn.lastArgs[0].get<String>().value).view(), "bound");
        EXPECT_EQ(fn.lastArgs[1].get<int32_t>().value, 2);
        EXPECT_EQ(fn.lastArgs[2].getType(), Variant::VT_BOOL);
    }
    // The last pointer going frees the application and releases its reference on fn.
    EXPECT_EQ(category.objectCount, before);
    EXPECT_EQ(fn.held(), 0);
}

TEST_F(ReflectionPartialTest, MoreThanFiveArgumentsAreRefusedBeforeCalling) {
    RtCountingThing fn;
    // Three bound plus three given makes six, over the limit of five, so the call fails before fn
    // runs; three plus two is five and goes through.
    ReflectorPtr bound = PartialFunctionApplication::construct(ReflectorPtr(&fn), 1, 2, 3);
    ErrorReturn<Variant> r = bound->call(4, 5, 6);
    EXPECT_EQ(r.code.getCode(), ErrorCode::CALL_FAILURE);
    EXPECT_EQ(r.code.getHRESULT(), IReflectedThing::WRONG_ARGUMENT_COUNT);
    EXPECT_EQ(fn.calls, 0);
    EXPECT_EQ(bound->call(4, 5).value.get<int32_t>().value, 5);  // five fit

    // Six saved arguments are refused already at construction, which answers a null pointer.
    SavedArguments six(6);
    EXPECT_FALSE(PartialFunctionApplication::construct(ReflectorPtr(&fn), six));
}

TEST_F(ReflectionPartialTest, NullFunctionAndDeadReceiverFailCleanly) {
    // An unknown name still yields an application, wrapping a null function: calls answer
    // NOT_CALLABLE and the name reads "<null>".
    ReflectorPtr unknown = obj.lookup()->bind(literal("noSuchMember"));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->call(1).code.getCode(), ErrorCode::NOT_CALLABLE);
    EXPECT_EQ(unknown->toString().view(), "<Partial application of <null>>");
    EXPECT_EQ(unknown->getName().view(), "<null>");
    EXPECT_EQ(unknown->getArgCount(), 0u);

    // The application does not keep its receiver alive; once it is murdered and cremated, calls
    // fail with BAD_THIS_POINTER.
    ReflectorPtr add = obj.lookup()->bind(literal("add"));
    obj.lookup()->murder();
    cremateDeadObjects();
    ErrorReturn<Variant> r = add->call(1, 2);
    EXPECT_EQ(r.code.getCode(), ErrorCode::CALL_FAILURE);
    EXPECT_EQ(r.code.getHRESULT(), IReflectedThing::BAD_THIS_POINTER);
}

}  // namespace
