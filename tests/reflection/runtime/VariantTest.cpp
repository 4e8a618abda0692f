/*
 * Checks the Variant itself: which alternative each C++ value lands in, how integers widen into
 * the 64-bit alternative, and how copies, sets and unsets keep reflector, string and Python
 * reference counts balanced. It also checks that each arithmetic type reads back exactly. The
 * SavedArguments tests cover a record of maxCallArgs Variant slots: empty slots, whole copies,
 * out-of-range writes and counts reported through Assertions, and argument packing by
 * CountingThing::call. content reads the stored value directly from getStorage, bypassing get<T>'s
 * conversions. QuietAssertions swaps in hooks that count message boxes instead of showing them.
 */
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/SavedArguments.h"
#include "reflection/runtime/Variant.h"

#include "core/base/Assertions.h"
#include "core/object/Object.h"

#include "support/VariantTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>

using namespace varianttest;

namespace {

// A 16-bit enum with a negative enumerator, to check that enumerators widen with their sign.
enum class Signed16 : int16_t { Low = -3, High = 7 };
// An unscoped enumerator, also stored as VT_INT64.
enum Plain { PLAIN_A = 2 };

class VtPart : public Object {};

// Reads the raw content of the alternative the Variant holds.
template <Variant::ValueType VT>
const auto& content(const Variant& v) {
    // Goes straight to the storage of alternative VT, so tests compare the exact stored value, not
    // a converted read.
    return std::get<VT>(v.getStorage());
}

// Failed assertions show no box and do not stop the tests; their lines are
// still logged.
class QuietAssertions {
public:
    // Starts from the default hooks and replaces only the debugger check and the message box. The
    // box counter restarts at zero for each instance.
    QuietAssertions() {
        Assertions::Hooks h = Assertions::defaultHooks();
        h.isDebuggerPresent = [] { return false; };
        h.showMessageBox = [](const char*, const char*, MessageBox::Icon) { ++boxes(); };
        // The previous hooks are kept and restored by the destructor, so the quiet hooks last only
        // as long as this object.
        old = Assertions::setHooks(h);
        boxes() = 0;
    }
    ~QuietAssertions() { Assertions::setHooks(old); }
    // A function-local static, so the captureless showMessageBox lambda can count into it.
    static int& boxes() {
        static int n = 0;
        return n;
    }

private:
    Assertions::Hooks old;
};

}  // namespace

// ---- what goes in, and where ---------------------------------------------------

TEST(Variant, DefaultAndUnsetHoldNothing) {
    Variant v;
    EXPECT_EQ(v.getType(), Variant::VT_INVALID);
    EXPECT_FALSE(v.isValid());
    v.set(42);
    EXPECT_EQ(v.getType(), Variant::VT_INT64);
    v.unset();
    EXPECT_EQ(v.getType(), Variant::VT_INVALID);
    // VT_NONE names the same value as VT_INVALID.
    EXPECT_EQ(Variant::VT_NONE, Variant::VT_INVALID);
    // Ten alternatives, from VT_INVALID through VT_QUATERNION.
    EXPECT_EQ(Variant::VT_NUM_TYPES, 10);
}

// Every integer and enum becomes VT_INVALID's neighbour VT_INT64. 0xFF as char reads back as −1
// (sign-extended), 4294967295u stays positive (zero-extended), and uint64 max keeps its bits as
// −1.
TEST(Variant, IntegersAreWidenedBySignedness) {
    // Signed types (plain char among them) sign-extend, unsigned ones
    // zero-extend, enumerators go through a signed 32-bit value.
    const std::tuple<Variant, int64_t, const char*> cases[] = {
        {Variant(static_cast<char>(0xFF)), -1, "char 0xFF"},
        {Variant(static_cast<signed char>(-128)), -128, "signed char"},
        {Variant(static_cast<short>(-2)), -2, "short"},
        {Variant(-1), -1, "int -1"},
        {Variant(std::numeric_limits<int32_t>::min()), INT64_C(-2147483648), "int min"},
        {Variant(static_cast<unsigned char>(255)), 255, "unsigned char"},
        {Variant(static_cast<unsigned short>(65535)), 65535, "unsigned short"},
        {Variant(4294967295u), INT64_C(4294967295), "unsigned int max stays positive"},
        {Variant(std::numeric_limits<int64_t>::min()), std::numeric_limits<int64_t>::min(), "int64 min"},
        {Variant(std::numeric_limits<int64_t>::max()), std::numeric_limits<int64_t>::max(), "int64 max"},
        {Variant(std::numeric_limits<uint64_t>::max()), -1, "uint64 keeps its bit pattern"},
        {Variant(Signed16::Low), -3, "negative enumerator"},
        {Variant(PLAIN_A), 2, "plain enumerator"},
    };
    for (const auto& [v, expected, what] : cases) {
        ASSERT_EQ(v.getType(), Variant::VT_INT64) << what;
        // Compared against the raw stored int64, not a converted read.
        EXPECT_EQ(content<Variant::VT_INT64>(v), expected) << what;
    }
}

TEST(Variant, EachValueTypeLandsInItsAlternative) {
    CountingThing thing;
    EXPECT_EQ(Variant(true).getType(), Variant::VT_BOOL);
    EXPECT_EQ(Variant(3.5f).getType(), Variant::VT_FLOAT);
    // 3.5f widens to the double 3.5 exactly.
    EXPECT_EQ(content<Variant::VT_FLOAT>(Variant(3.5f)), 3.5);
    // A float is widened exactly: 0.1f stays the float's value, not the double 0.1.
    EXPECT_EQ(content<Variant::VT_FLOAT>(Variant(0.1f)), static_cast<double>(0.1f));
    EXPECT_NE(content<Variant::VT_FLOAT>(Variant(0.1f)), 0.1);
    // A double also lands in VT_FLOAT, so that alternative stores doubles.
    EXPECT_EQ(Variant(0.1).getType(), Variant::VT_FLOAT);
    EXPECT_EQ(Variant(ReflectorPtr(&thing)).getType(), Variant::VT_REFLECTOR);
    EXPECT_EQ(Variant(ReflectorPtr()).getType(), Variant::VT_REFLECTOR);
    EXPECT_EQ(Variant(String::copyFrom("x")).getType(), Variant::VT_STRING);
    EXPECT_EQ(Variant(Vec4(1, 2, 3, 4)).getType(), Variant::VT_VECTOR);
    EXPECT_EQ(Variant(Quaternion(1, 0, 0, 0)).getType(), Variant::VT_QUATERNION);
    // Even an empty PythonObject is a Python value, not an empty Variant.
    EXPECT_EQ(Variant(PythonObject()).getType(), Variant::VT_PYTHON);
    // A Variant given a Variant copies it, keeping its alternative.
    Variant inner(String::copyFrom("keep"));
    Variant outer;
    // Setting a Variant copies its alternative instead of nesting it.
    outer.set(inner);
    EXPECT_EQ(outer.getType(), Variant::VT_STRING);
}

TEST(Variant, HandlesOfAnyClassAreStoredAsTheSameId) {
    // The invalid handle, cast to VtPart without a check.
    Handle<VtPart> typed = unchecked_handle_cast<VtPart>(Handle<Object>());
    Variant invalid(typed);
    // The invalid handle is a handle, not an empty Variant.
    ASSERT_EQ(invalid.getType(), Variant::VT_HANDLE);
    EXPECT_EQ(content<Variant::VT_HANDLE>(invalid).getId(), 0u);

    Handle<Object> h = createRegisteredObject<VtPart>(DefaultAllocator(), defaultAllocationCategory);
    Variant fromTyped(unchecked_handle_cast<VtPart>(h));
    Variant fromObject(h);
    // A typed handle and its Handle<Object> store the same value.
    EXPECT_EQ(content<Variant::VT_HANDLE>(fromTyped), content<Variant::VT_HANDLE>(fromObject));
    EXPECT_EQ(content<Variant::VT_HANDLE>(fromTyped).getId(), h.getId());
    // Kills and sweeps the object before a Variant is made from its handle.
    ObjectMap().lookup(h)->murder();
    cremateDeadObjects();
    // A cremated object's handle is stored unchanged.
    Variant dead(h);
    EXPECT_EQ(content<Variant::VT_HANDLE>(dead).getId(), h.getId());
}

// toString gives "<variant>" for every alternative tried here, empty included.
TEST(Variant, TextFormIsFixed) {
    for (const Variant& v : {Variant(), Variant(42), Variant(String::copyFrom("hello")), Variant(Vec4())})
        EXPECT_EQ(v.toString().view(), "<variant>");
}

// ---- ownership -------------------------------------------------------------------

TEST(Variant, ReflectorReferencesBalance) {
    // Each Variant copy, assignment and read takes one reflector reference and gives it back when
    // replaced, unset or destroyed.
    CountingThing thing;
    {
        Variant a{ReflectorPtr(&thing)};
        EXPECT_EQ(thing.held(), 1);
        Variant b(a);
        EXPECT_EQ(thing.held(), 2);
        Variant c;
        c = b;
        EXPECT_EQ(thing.held(), 3);
        // unset gives back exactly one reference.
        c.unset();
        EXPECT_EQ(thing.held(), 2);
        // Replacing by another alternative releases; the same alternative
        // with the same thing keeps the count.
        b.set(7);
        EXPECT_EQ(thing.held(), 1);
        // Setting the thing it already holds keeps the count at 1.
        a.set(ReflectorPtr(&thing));
        EXPECT_EQ(thing.held(), 1);
        // Self-assignment neither adds nor drops a reference.
        a = a;
        EXPECT_EQ(thing.held(), 1);
        // Read out: the result holds its own reference, released with it.
        {
            ErrorReturn<ReflectorPtr> r = a.get<ReflectorPtr>();
            EXPECT_EQ(thing.held(), 2);
        }
        EXPECT_EQ(thing.held(), 1);
    }
    EXPECT_EQ(thing.held(), 0);
    // acquired counts the references taken, showing the balance came from real acquire and release
    // calls.
    EXPECT_GT(thing.acquired, 0);
}

// Copies share one buffer: a, b and s make 3 references, and replacing or destroying a Variant
// gives one back.
TEST(Variant, StringBufferIsSharedNotCopied) {
    String s = String::copyFrom("shared text");
    ASSERT_EQ(s.refCount(), 1u);
    {
        Variant a(s);
        Variant b(a);
        EXPECT_EQ(s.refCount(), 3u);
        // The same character pointer shows no copy was made.
        EXPECT_EQ(content<Variant::VT_STRING>(b).toCString(), s.toCString());
        // A handle set over the string releases it.
        a.set(Handle<Object>());
        EXPECT_EQ(s.refCount(), 2u);
        EXPECT_EQ(a.getType(), Variant::VT_HANDLE);
    }
    EXPECT_EQ(s.refCount(), 1u);
}

// Setting the same alternative reuses the storage in place. A later integer set replaces the
// value.
TEST(Variant, SettingTheSameAlternativeOverwritesInPlace) {
    Handle<Object> h1 = createRegisteredObject<VtPart>(DefaultAllocator(), defaultAllocationCategory);
    Handle<Object> h2 = createRegisteredObject<VtPart>(DefaultAllocator(), defaultAllocationCategory);
    Variant v(h1);
    // The address of the stored handle, compared after the set.
    const void* where = &content<Variant::VT_HANDLE>(v);
    v.set(unchecked_handle_cast<VtPart>(h2));
    EXPECT_EQ(&content<Variant::VT_HANDLE>(v), where);
    EXPECT_EQ(content<Variant::VT_HANDLE>(v).getId(), h2.getId());
    v = 5;
    v = static_cast<unsigned char>(200);
    // The unsigned char 200 is zero-extended, so 200, not −56.
    EXPECT_EQ(content<Variant::VT_INT64>(v), 200);
    ObjectMap().lookup(h1)->murder();
    ObjectMap().lookup(h2)->murder();
    cremateDeadObjects();
}

// Python references go up and down only while hooks are installed. A release without hooks leaves
// the count alone.
TEST(Variant, PythonReferencesGoThroughTheHooks) {
    FakePyObject obj;
    {
        ScopedPythonHooks hooks(fakePythonHooks());
        // borrow adds a reference (1 to 2); a copy and an assignment bring it to 4.
        Variant a(PythonObject::borrow(asPy(obj)));
        EXPECT_EQ(obj.refs, 2);
        Variant b(a);
        Variant c;
        c = a;
        EXPECT_EQ(obj.refs, 4);
        c.unset();
        b.set(1.0);
        // c.unset and replacing b's alternative each gave one back.
        EXPECT_EQ(obj.refs, 2);
        // Read out as a Python object: the same object, one more reference.
        {
            ErrorReturn<PythonObject> r = a.get<PythonObject>();
            ASSERT_TRUE(r.code.succeeded());
            EXPECT_EQ(r.value.get(), asPy(obj));
            // A PythonObject read holds one more reference, dropped with the result.
            EXPECT_EQ(obj.refs, 3);
        }
        EXPECT_EQ(obj.refs, 2);
    }
    // Without hooks (the interpreter gone) a release does nothing at all.
    EXPECT_EQ(obj.refs, 1);
    { Variant late(PythonObject::steal(asPy(obj))); }
    // The stolen reference is not given back, since there are no hooks to call.
    EXPECT_EQ(obj.refs, 1);
}

// ---- typed round trips ------------------------------------------------------------

namespace {
// Stores x and reads it back as the same type. The + promotes character types so a failure prints
// a number.
template <class T>
void expectRoundTrip(T x) {
    ErrorReturn<T> r = Variant(x).template get<T>();
    ASSERT_EQ(r.code.getCode(), ErrorCode::SUCCESS) << +x;
    EXPECT_EQ(r.value, x) << +x;
}
template <class T>
void expectExtremesRoundTrip() {
    expectRoundTrip<T>(std::numeric_limits<T>::min());
    expectRoundTrip<T>(std::numeric_limits<T>::max());
    // For floating types lowest is the most negative value, while min is the smallest positive
    // normal, so both are tried.
    expectRoundTrip<T>(std::numeric_limits<T>::lowest());
    expectRoundTrip<T>(T(0));
    expectRoundTrip<T>(T(1));
}
}  // namespace

TEST(Variant, EveryArithmeticTypeReadsBackExactly) {
    expectExtremesRoundTrip<bool>();
    expectExtremesRoundTrip<char>();
    expectExtremesRoundTrip<signed char>();
    expectExtremesRoundTrip<unsigned char>();
    expectExtremesRoundTrip<short>();
    expectExtremesRoundTrip<unsigned short>();
    expectExtremesRoundTrip<int>();
    expectExtremesRoundTrip<unsigned int>();
    expectExtremesRoundTrip<long>();
    expectExtremesRoundTrip<unsigned long>();
    expectExtremesRoundTrip<long long>();
    expectExtremesRoundTrip<unsigned long long>();
    expectExtremesRoundTrip<float>();
    expectExtremesRoundTrip<double>();
    expectRoundTrip<float>(0.1f);
    // A negative denormal must keep its sign and value through the double alternative.
    expectRoundTrip<float>(-std::numeric_limits<float>::denorm_min());
    expectRoundTrip<double>(std::numeric_limits<double>::infinity());
    expectRoundTrip<char>(-128);
    expectRoundTrip<unsigned int>(4294967295u);
    // Enumerations come back through the enumeration read.
    ErrorReturn<Signed16> e = Variant(Signed16::Low).get<Signed16>();
    ASSERT_TRUE(e.code.succeeded());
    EXPECT_EQ(e.value, Signed16::Low);
}

// ---- argument records ----------------------------------------------------------------

TEST(SavedArguments, SlotsStartEmptyAndCopyWhole) {
    // The count is 2, but all maxCallArgs slots exist and start empty.
    SavedArguments args(2);
    EXPECT_EQ(args.getArgCount(), 2u);
    EXPECT_FALSE(args.isOverfull());
    for (size_t i = 0; i < maxCallArgs; ++i)
        EXPECT_EQ(args[i].getType(), Variant::VT_INVALID) << i;
    args[0] = Handle<Object>();
    args[4] = String::copyFrom("beyond the count");  // slots past the count are still slots
    // The copy takes every slot, including those past the count.
    SavedArguments copy(args);
    EXPECT_EQ(copy.getArgCount(), 2u);
    EXPECT_EQ(copy[0].getType(), Variant::VT_HANDLE);
    EXPECT_EQ(copy[4].getType(), Variant::VT_STRING);
    const SavedArguments& constant = copy;
    EXPECT_EQ(constant[1].getType(), Variant::VT_INVALID);
    // fits answers whether a count is within maxCallArgs.
    EXPECT_TRUE(SavedArguments::fits(maxCallArgs));
    EXPECT_FALSE(SavedArguments::fits(maxCallArgs + 1));
}

TEST(SavedArguments, NothingReachesPastTheFiveSlots) {
    // Out-of-range access raises assertions; these hooks count them instead of stopping the test.
    QuietAssertions quiet;
    SavedArguments args(1);
    for (size_t i = 0; i < maxCallArgs; ++i)
        args[i] = static_cast<int>(i);
    // A write past the slots lands in a scratch value that is emptied on the
    // next use: it corrupts no slot and is never read back.
    args[maxCallArgs] = String::copyFrom("lost");
    // Reads the scratch value, emptied by this access, so the string written just before is not
    // seen.
    EXPECT_EQ(args[maxCallArgs + 7].getType(), Variant::VT_INVALID);
    for (size_t i = 0; i < maxCallArgs; ++i)
        EXPECT_EQ(content<Variant::VT_INT64>(args[i]), static_cast<int64_t>(i));
    // Two out-of-range accesses, two reports.
    EXPECT_EQ(QuietAssertions::boxes(), 2);

    // A record asked for more values than it has slots is reported and marked,
    // so no invoker can take it for a call it could satisfy.
    SavedArguments tooMany(6);
    // A count of 6 is above the slots, so the record is marked overfull and reported once more.
    EXPECT_TRUE(tooMany.isOverfull());
    EXPECT_EQ(QuietAssertions::boxes(), 3);
}

// CountingThing::call packs each argument by the Variant rules and counts the remaining slots as
// empty.
TEST(SavedArguments, CallFormsPackThroughTheVariantRules) {
    CountingThing fn;
    Handle<Object> h = createRegisteredObject<VtPart>(DefaultAllocator(), defaultAllocationCategory);
    fn.call(h, Variant(String::copyFrom("text")));
    ASSERT_EQ(fn.calls, 1);
    EXPECT_EQ(fn.lastArgs.getArgCount(), 2u);
    EXPECT_EQ(fn.lastArgs[0].getType(), Variant::VT_HANDLE);
    EXPECT_EQ(content<Variant::VT_HANDLE>(fn.lastArgs[0]).getId(), h.getId());
    EXPECT_EQ(fn.lastArgs[1].getType(), Variant::VT_STRING);
    for (size_t i = 2; i < maxCallArgs; ++i)
        EXPECT_EQ(fn.lastArgs[i].getType(), Variant::VT_INVALID) << i;

    // −1 sign-extends, 4294967295u zero-extends and 0.1f widens exactly, as when set on a Variant
    // directly.
    fn.call(-1, 4294967295u, 0.1f);
    EXPECT_EQ(content<Variant::VT_INT64>(fn.lastArgs[0]), -1);
    EXPECT_EQ(content<Variant::VT_INT64>(fn.lastArgs[1]), INT64_C(4294967295));
    EXPECT_EQ(content<Variant::VT_FLOAT>(fn.lastArgs[2]), static_cast<double>(0.1f));
    ObjectMap().lookup(h)->murder();
    cremateDeadObjects();
}

TEST(SavedArguments, CallResultsCarryTheirCode) {
    // Built from a value, an ErrorReturn reports SUCCESS with no HRESULT.
    ErrorReturn<Variant> ok(Variant(3));
    EXPECT_EQ(ok.code.getCode(), ErrorCode::SUCCESS);
    EXPECT_EQ(ok.code.getHRESULT(), 0);
    EXPECT_EQ(ok.value.getType(), Variant::VT_INT64);
    // Built from a code, it holds an empty Variant.
    ErrorReturn<Variant> failed(ErrorCode::CALL_FAILURE);
    EXPECT_EQ(failed.code.getHRESULT(), 0);
    EXPECT_EQ(failed.value.getType(), Variant::VT_INVALID);
    // The second ErrorCode argument is the HRESULT returned by getHRESULT.
    ErrorReturn<Variant> detailed(ErrorCode(ErrorCode::CALL_FAILURE, IReflectedThing::WRONG_ARGUMENT_TYPE));
    EXPECT_EQ(detailed.code.getHRESULT(), IReflectedThing::WRONG_ARGUMENT_TYPE);
    EXPECT_EQ(detailed.value.getType(), Variant::VT_INVALID);
}

TEST(Variant, AngleHelpersUseSinglePrecisionConstants) {
    // Compared exactly, so the helper must use the same single-precision value as
    // static_cast<float>(M_PI).
    EXPECT_EQ(DegToRad(180.0f), static_cast<float>(M_PI));
    EXPECT_EQ(RadToDeg(1.0f), 57.2957763671875f);
    // The round trip is checked only within 1e-4, since the float steps are not exact inverses.
    EXPECT_NEAR(RadToDeg(DegToRad(90.0f)), 90.0f, 1e-4f);
}
