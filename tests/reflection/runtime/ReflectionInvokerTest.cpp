// The invoker protocol and the class factories, on the test class family.

#include "support/ReflectionTestClasses.h"
#include "support/TestHelpers.h"

#include "core/object/ObjectMap.h"
#include "reflection/database/DoxyElement.h"
#include "reflection/runtime/ARInvokers.h"
#include "reflection/runtime/Reflection.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using testhelpers::literal;

// Copies each Variant into a SavedArguments of the same size and runs the record's do_call, so
// this is the packed-Variant path that the other tests compare the plain call forms against; an
// empty list gives a call with no slots at all.
ErrorReturn<Variant> callRecord(const char* qualifiedName, std::vector<Variant> values) {
    SavedArguments args(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        args[i] = values[i];
    return rtRecord(qualifiedName).do_call(args);
}

// A refused call reports CALL_FAILURE, carries the specific CallFailureType in the HRESULT slot
// and returns no value, so all three are checked together.
void expectCallFailure(const ErrorReturn<Variant>& r, IReflectedThing::CallFailureType detail) {
    EXPECT_EQ(r.code.getCode(), ErrorCode::CALL_FAILURE);
    EXPECT_EQ(r.code.getHRESULT(), detail);
    EXPECT_EQ(r.value.getType(), Variant::VT_INVALID);
}

using testhelpers::up;

// Murder alone leaves the object resolvable, as ReceiversOfDerivedClassesDispatchVirtually shows,
// so cremation is needed before the handle stops resolving; tests use this to make stale ids.
void destroy(Handle<Object> h) {
    h.lookup()->murder();
    cremateDeadObjects();
}

class ReflectionInvokerTest : public ::testing::Test {
protected:
    // Records are bound before any object is made; base, derived and other give a receiver of the
    // class, of a subclass and of an unrelated class.
    void SetUp() override {
        bindReflectionTestRecords();
        base = up(rtMake<RtBase>());
        derived = up(rtMake<RtDerived>());
        other = up(rtMake<RtOther>());
    }
    // Objects a test already destroyed no longer resolve and are skipped; one cremation afterwards
    // frees every object murdered here.
    void TearDown() override {
        for (Handle<Object> h : {base, derived, other})
            if (h.lookup())
                h.lookup()->murder();
        cremateDeadObjects();
    }
    // Relies on base always holding an RtBase, as SetUp makes it, so tests can read and set fields
    // directly around a call.
    RtBase& baseObject() { return *unchecked_handle_cast<RtBase>(base).lookup(); }

    Handle<Object> base, derived, other;
};

TEST_F(ReflectionInvokerTest, MembersStaticMembersAndFreeFunctionsRun) {
    // 2 plus 3 gives 5, and the integer result comes back as VT_INT64 even though it is read here
    // as int32.
    ErrorReturn<Variant> r = callRecord("RtBase::add", {base, 2, 3});
    EXPECT_EQ(r.code.getCode(), ErrorCode::SUCCESS);
    EXPECT_EQ(r.value.getType(), Variant::VT_INT64);
    EXPECT_EQ(r.value.get<int32_t>().value, 5);

    r = callRecord("RtBase::join", {base, literal("ab"), literal("cd")});
    EXPECT_EQ((r.value.get<String>().value).view(), "abcd");

    // A static member has no receiver slot, so its only argument is 21, which doubles to 42.
    r = callRecord("RtBase::twice", {21});  // no receiver
    EXPECT_EQ(r.value.get<int32_t>().value, 42);

    r = callRecord("RtBase::secret", {base});  // private members are reachable too
    EXPECT_EQ(r.value.get<int32_t>().value, 42);

    // The free function is found by name through Reflection rather than rtRecord; called with "."
    // and base it returns base itself.
    ReflectorPtr byPath = Reflection().getType(literal("getObjectByPath"));
    ASSERT_TRUE(byPath);
    r = byPath->call(literal("."), base);
    EXPECT_EQ(r.value.get<Handle<Object>>().value, base);
    expectCallFailure(byPath->call(literal(".")), IReflectedThing::WRONG_ARGUMENT_COUNT);  // defaults are not applied
}

TEST_F(ReflectionInvokerTest, FailuresAreReportedInProtocolOrderBeforeTheMemberRuns) {
    Handle<Object> cremated = up(rtMake<RtBase>());
    destroy(cremated);
    struct Case {
        const char* what;
        std::vector<Variant> args;
        IReflectedThing::CallFailureType detail;
    };
    // Each case breaks exactly one rule, or two, to pin the order of the checks: argument count
    // first, then whether the receiver is a handle, then whether it resolves to the right class,
    // then the arguments left to right. For example {7, 1} has both a wrong count and an integer
    // receiver, and only the count is reported.
    std::vector<Case> cases = {
        {"count before receiver", {7, 1}, IReflectedThing::WRONG_ARGUMENT_COUNT},
        {"too many", {base, 1, 2, 3}, IReflectedThing::WRONG_ARGUMENT_COUNT},
        {"no arguments", {}, IReflectedThing::WRONG_ARGUMENT_COUNT},
        {"integer receiver", {7, 1, 2}, IReflectedThing::THIS_POINTER_ARG_NOT_A_HANDLE},
        {"string receiver", {literal("x"), 1, 2}, IReflectedThing::THIS_POINTER_ARG_NOT_A_HANDLE},
        {"empty receiver", {Variant(), 1, 2}, IReflectedThing::THIS_POINTER_ARG_NOT_A_HANDLE},
        {"id 0", {Handle<Object>(), 1, 2}, IReflectedThing::BAD_THIS_POINTER},
        {"cremated receiver", {cremated, 1, 2}, IReflectedThing::BAD_THIS_POINTER},
        {"receiver of another class", {other, 1, 2}, IReflectedThing::BAD_THIS_POINTER},
        {"receiver before arguments", {other, literal("x"), 2}, IReflectedThing::BAD_THIS_POINTER},
        {"first argument", {base, literal("x"), 2}, IReflectedThing::WRONG_ARGUMENT_TYPE},
        {"second argument", {base, 1, Vec4()}, IReflectedThing::WRONG_ARGUMENT_TYPE},
        {"handle argument", {base, base, 2}, IReflectedThing::WRONG_ARGUMENT_TYPE},
    };
    for (const Case& c : cases) {
        // Labels any failing expectation with the case name, since all cases share one loop.
        SCOPED_TRACE(c.what);
        expectCallFailure(callRecord("RtBase::add", c.args), c.detail);
    }

    // Nothing of the member runs when an argument fails.
    baseObject().value = 9;
    // A string cannot convert to setValue's parameter; the value stays 9, so every argument is
    // converted before the member is entered.
    expectCallFailure(callRecord("RtBase::setValue", {base, literal("x")}), IReflectedThing::WRONG_ARGUMENT_TYPE);
    EXPECT_EQ(baseObject().value, 9);
}

// The call forms hand numbers, bools and handles over as plain words; every
// answer must be the one the same values packed as Variants get.
TEST_F(ReflectionInvokerTest, CallFormsAnswerAsTheSameValuesPackedAsVariants) {
    Handle<Object> cremated = up(rtMake<RtBase>());
    destroy(cremated);
    // Sends the same values once through call(), which takes them as plain words, and once packed
    // as Variants. Code, HRESULT and result type must match, and only integer results are compared
    // by value.
    auto same = [&](const char* name, auto... values) {
        SCOPED_TRACE(name);
        ErrorReturn<Variant> viaCall = rtRecord(name).call(values...);
        ErrorReturn<Variant> viaPacked = callRecord(name, {Variant(values)...});
        EXPECT_EQ(viaCall.code.getCode(), viaPacked.code.getCode());
        EXPECT_EQ(viaCall.code.getHRESULT(), viaPacked.code.getHRESULT());
        ASSERT_EQ(viaCall.value.getType(), viaPacked.value.getType());
        if (viaPacked.value.getType() == Variant::VT_INT64) {
            EXPECT_EQ(viaCall.value.get<int64_t>().value, viaPacked.value.get<int64_t>().value);
        }
    };
    same("RtBase::add", base, 2, 3);
    same("RtBase::add", derived, -1, int64_t(-7));
    // Truncation toward zero turns 2.9 and -2.9f into 2 and -2, so both paths must answer 0.
    same("RtBase::add", base, 2.9, -2.9f);                                       // truncated toward zero
    // The low 32 bits of 0xFFFFFFFF00000005 are 5, and true counts as 1, so a correct sum is 6.
    same("RtBase::add", base, true, uint64_t(0xFFFFFFFF00000005ull));            // low bits
    same("RtBase::add", base, 1e300, std::numeric_limits<double>::quiet_NaN());  // saturated, NaN is 0
    // From here on the refused calls must fail with the same code and detail on both paths, not
    // only the successful ones.
    same("RtBase::add", 7, 1, 2);
    same("RtBase::add", base, 1);
    same("RtBase::add", Handle<Object>(), 1, 2);
    same("RtBase::add", cremated, 1, 2);
    same("RtBase::add", other, 1, 2);
    same("RtBase::add", base, base, 2);
    same("RtBase::twice", short(-21));
    same("RtBase::twice", base);
    // Calls that store something leave state behind; of the three, only the last link stays, so
    // partner must end up as derived.
    same("RtBase::link", base, other);
    same("RtBase::link", base, cremated);
    same("RtBase::link", base, derived);
    EXPECT_EQ(up(baseObject().partner), derived);
}

// Values held as plain words read, copy and assign as the Variants they stand for.
TEST_F(ReflectionInvokerTest, PlainArgumentsReadAsTheirVariants) {
    // The in_place form stores the raw values as plain words. Copying it and assigning over a
    // one-slot list must keep every slot's type and storage bits.
    SavedArguments plain(std::in_place, base, -5, true, 2.5, uint64_t(1) << 40);
    SavedArguments copy(plain);
    SavedArguments assigned(1);
    assigned = copy;
    const std::vector<Variant> expected = {base, -5, true, 2.5, uint64_t(1) << 40};
    for (const SavedArguments* args : {&plain, &copy, &assigned}) {
        ASSERT_EQ(args->getArgCount(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            const Variant& v = (*args)[i];
            ASSERT_EQ(v.getType(), expected[i].getType());
            EXPECT_TRUE(v.getStorage() == expected[i].getStorage());
        }
        // A uint64 of 2 to the power 40 reads back as the same int64, not cut to 32 bits.
        EXPECT_EQ((*args)[4].get<int64_t>().value, int64_t(1) << 40);
    }
    // Writing a slot of a plain list keeps the other values.
    SavedArguments written(std::in_place, 1, 2);
    // Writing a string into slot 1 of a two-slot plain list must leave slot 0 at 1, and reading
    // slot 2, past the end, gives an invalid Variant.
    written[1] = literal("x");
    EXPECT_EQ(written[0].get<int32_t>().value, 1);
    EXPECT_EQ(written[1].getType(), Variant::VT_STRING);
    EXPECT_EQ(written[2].getType(), Variant::VT_INVALID);
}

TEST_F(ReflectionInvokerTest, HandleArgumentsMustNotNameALiveObjectOfAnotherClass) {
    // Both other and base are refused while derived is accepted, so the check is against link's
    // parameter class, which plain RtBase does not satisfy. No partner is stored by either
    // refusal.
    expectCallFailure(callRecord("RtBase::link", {base, other}), IReflectedThing::WRONG_ARGUMENT_TYPE);
    expectCallFailure(callRecord("RtBase::link", {base, base}), IReflectedThing::WRONG_ARGUMENT_TYPE);
    EXPECT_FALSE(baseObject().partner.isValid());

    EXPECT_TRUE(callRecord("RtBase::link", {base, derived}).code.succeeded());
    EXPECT_EQ(up(baseObject().partner), derived);

    // Id 0 and ids that no longer resolve are passed on as they are.
    Handle<Object> gone = up(rtMake<RtDerived>());
    destroy(gone);
    // A handle that no longer resolves is stored unchanged, and the null handle clears partner,
    // since neither names a live object of a wrong class.
    EXPECT_TRUE(callRecord("RtBase::link", {base, gone}).code.succeeded());
    EXPECT_EQ(up(baseObject().partner), gone);
    EXPECT_TRUE(callRecord("RtBase::link", {base, Handle<Object>()}).code.succeeded());
    EXPECT_FALSE(baseObject().partner.isValid());
}

TEST_F(ReflectionInvokerTest, ReceiversOfDerivedClassesDispatchVirtually) {
    // describe is reached through the RtBase record, yet a derived receiver answers "derived", so
    // the call goes through the virtual table.
    EXPECT_EQ((callRecord("RtBase::describe", {base}).value.get<String>().value).view(), "base");
    EXPECT_EQ((callRecord("RtBase::describe", {derived}).value.get<String>().value).view(), "derived");
    EXPECT_EQ(callRecord("RtBase::add", {derived, 1, 1}).value.get<int32_t>().value, 2);
    // getType answers with a ReflectorPtr whose pointer is the subclass's static record.
    ReflectorPtr record = callRecord("RtBase::getType", {derived}).value.get<ReflectorPtr>().value;
    EXPECT_EQ(record.get(), RtDerived::staticType);

    // A murdered object resolves until it is cremated.
    baseObject().murder();
    EXPECT_TRUE(callRecord("RtBase::add", {base, 1, 1}).code.succeeded());
}

TEST_F(ReflectionInvokerTest, ResultsFollowTheReturnType) {
    // A void member succeeds with an invalid Variant as its value.
    ErrorReturn<Variant> r = callRecord("RtBase::setValue", {base, 4});
    EXPECT_EQ(r.code.getCode(), ErrorCode::SUCCESS);
    EXPECT_EQ(r.value.getType(), Variant::VT_INVALID);
    EXPECT_EQ(baseObject().value, 4);

    // The callee's own error code is passed on next to its value: 5 halves to 2 with
    // OUT_OF_BOUNDS, while 4 gives 2 with SUCCESS.
    r = callRecord("RtBase::halve", {base, 5});  // the callee's code, with its value converted
    EXPECT_EQ(r.code.getCode(), ErrorCode::OUT_OF_BOUNDS);
    EXPECT_EQ(r.value.get<int32_t>().value, 2);
    r = callRecord("RtBase::halve", {base, 4});
    EXPECT_EQ(r.code.getCode(), ErrorCode::SUCCESS);
    EXPECT_EQ(r.value.get<int32_t>().value, 2);

    // A refusal from the callee keeps its code and HRESULT of 5 and yields no value, unlike the
    // invoker's own CALL_FAILURE.
    r = callRecord("RtBase::refuse", {base});
    EXPECT_EQ(r.code.getCode(), ErrorCode::BAD_HANDLE);
    EXPECT_EQ(r.code.getHRESULT(), 5);
    EXPECT_EQ(r.value.getType(), Variant::VT_INVALID);

    r = callRecord("RtBase::echo", {base, literal("e")});  // passed through as returned
    EXPECT_EQ(r.code.getCode(), ErrorCode::UNKNOWN_KEY);
    EXPECT_EQ((r.value.get<String>().value).view(), "e");

    baseObject().mode = RtBase::MODE_RUN;
    r = callRecord("RtBase::getMode", {base});
    // An enumeration result comes back as VT_INT64 holding the enumerator's number, here 7 for
    // MODE_RUN.
    EXPECT_EQ(r.value.getType(), Variant::VT_INT64);
    EXPECT_EQ(r.value.get<int64_t>().value, 7);
}

TEST_F(ReflectionInvokerTest, NonConstReferenceParametersGetTheInvokersOwnCopy) {
    SavedArguments args(2);
    args[0] = base;
    args[1] = Vec4(1, 2, 3, 4);
    // grow takes its Vec4 by non-const reference. The callee sees x of 1 and records 2, but slot 1
    // of args still holds 1, so the invoker passes a converted copy and never writes back.
    EXPECT_TRUE(rtRecord("RtBase::grow").do_call(args).code.succeeded());
    EXPECT_EQ(baseObject().lastGrown.x, 2.0f);
    EXPECT_EQ(args[1].get<Vec4>().value.x, 1.0f);
}

TEST_F(ReflectionInvokerTest, EnumerationParametersTakeEnumeratorRecordsOrIntegers) {
    // The enumerator record is found through its enumeration type and then by member name.
    ReflectorPtr run = Reflection().getType(literal("RtBase::Mode"))->getMember(literal("MODE_RUN"));
    EXPECT_TRUE(callRecord("RtBase::setMode", {base, run}).code.succeeded());
    EXPECT_EQ(baseObject().mode, RtBase::MODE_RUN);
    EXPECT_TRUE(callRecord("RtBase::setMode", {base, 0}).code.succeeded());
    EXPECT_EQ(baseObject().mode, RtBase::MODE_IDLE);
    // A record that is not an enumerator is not silently read as 0.
    baseObject().mode = RtBase::MODE_RUN;
    // A class record is a ReflectorPtr but not an enumerator, so it is refused as a wrong type and
    // mode keeps MODE_RUN.
    ReflectorPtr notAnEnumerator(RtBase::staticType);
    expectCallFailure(callRecord("RtBase::setMode", {base, notAnEnumerator}), IReflectedThing::WRONG_ARGUMENT_TYPE);
    EXPECT_EQ(baseObject().mode, RtBase::MODE_RUN);
}

TEST_F(ReflectionInvokerTest, SignaturesThatCannotBeCalledAreRefusedWithoutRunning) {
    // Six arguments with the receiver: no call can carry them.
    expectCallFailure(callRecord("RtBase::sum5", {base, 1, 2, 3, 4}), IReflectedThing::WRONG_ARGUMENT_COUNT);
    // The record still reports all six slots, receiver included, even though the call is refused.
    EXPECT_EQ(rtRecord("RtBase::sum5").getArgCount(), 6u);
    // A pointer parameter has no conversion: the record has no invoker at all.
    EXPECT_EQ(rtRecord("RtBase::usePointer").function_invoker, nullptr);
    EXPECT_EQ(callRecord("RtBase::usePointer", {base, 1}).code.getCode(), ErrorCode::NOT_CALLABLE);
    static_assert(ARInvokers::is_invocable<&RtBase::add>());
    static_assert(!ARInvokers::is_invocable<&RtBase::usePointer>());
}

// ---- factories ---------------------------------------------------------------

TEST_F(ReflectionInvokerTest, CallingAClassRecordBuildsOneDefaultObjectWhateverTheArguments) {
    uint32_t before = defaultAllocationCategory.objectCount;
    // A class record builds one default RtDerived no matter what arguments it is given. It returns
    // a handle, and the object is charged to defaultAllocationCategory until destroy brings the
    // count back.
    ErrorReturn<Variant> r = callRecord("RtDerived", {1, literal("ignored"), Vec4()});
    EXPECT_EQ(r.code.getCode(), ErrorCode::SUCCESS);
    ASSERT_EQ(r.value.getType(), Variant::VT_HANDLE);
    Handle<Object> h = r.value.get<Handle<Object>>().value;
    ASSERT_TRUE(h.lookup());
    EXPECT_EQ(h.lookup()->getType().get(), RtDerived::staticType);
    EXPECT_EQ(defaultAllocationCategory.objectCount, before + 1);
    destroy(h);
    EXPECT_EQ(defaultAllocationCategory.objectCount, before);
}

TEST_F(ReflectionInvokerTest, FactoriesRegisterAfterConstructionWithConsecutiveIds) {
    Handle<RtBase> a = rtMake<RtBase>();
    Handle<RtBase> b = rtMake<RtBase>();
    // Ids are handed out in creation order, so back-to-back factories give ids one apart.
    EXPECT_EQ(b.getId(), a.getId() + 1);
    // While the constructor ran the object had no id.
    EXPECT_FALSE(a.lookup()->handleInConstructor.isValid());
    EXPECT_EQ(a.lookup()->getHandle(), up(a));
    EXPECT_EQ(a.lookup()->getTypedHandle(), a);
    destroy(up(a));
    destroy(up(b));
}

TEST_F(ReflectionInvokerTest, ObjectsAreChargedToTheCreatorsCategoryUntilCremated) {
    AllocationCategory& category = rtCategory();
    uint32_t before = category.objectCount;
    uint64_t bytes = category.totalObjectSize;
    int32_t destroyedBefore = RtBase::destroyed;
    std::vector<Handle<Object>> made;
    for (int i = 0; i < 10; ++i)
        made.push_back(up(rtMake<RtDerived>()));
    EXPECT_EQ(category.objectCount, before + 10);
    // Each object is charged its full sizeof(RtDerived). Count, size and the destructor tally
    // return to their starting values only after cremation, so ten objects move each by ten.
    EXPECT_EQ(category.totalObjectSize, bytes + 10 * sizeof(RtDerived));
    for (Handle<Object> h : made)
        h.lookup()->murder();
    cremateDeadObjects();
    EXPECT_EQ(category.objectCount, before);
    EXPECT_EQ(category.totalObjectSize, bytes);
    EXPECT_EQ(RtBase::destroyed, destroyedBefore + 10);
}

TEST_F(ReflectionInvokerTest, ObjectItselfIsConstructible) {
    // The root Object class can be built through its own record into a given category, and it
    // starts with no parent and no children.
    Handle<Object> h = Object::staticType->construct(rtCategory());
    Object* obj = h.lookup().get();
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->getType().get(), Object::staticType);
    EXPECT_FALSE(obj->getParent().isValid());
    EXPECT_TRUE(obj->getChildren().empty());
    destroy(h);
}

}  // namespace
