/*
 * Checks how a Variant converts each alternative it can hold into each readable target type, and
 * which numbers narrowing produces. A table of readers, one per target, is run by checkRow against
 * rows of sample Variants. Each row passes for its listed targets with SUCCESS and fails for all
 * others with NOT_CONVERTIBLE and the target's failure value, and the HRESULT stays 0 either way.
 * Later tests trace numeric narrowing case by case, handle reads against a small class hierarchy,
 * enum reads from numbers or enumerator records, and Python values that convert only through the
 * hooks a ScopedPythonHooks installs. The reference counts of the fake Python objects are checked
 * once the Variants holding them are gone.
 */
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/Variant.h"

#include "core/object/Object.h"

#include "support/VariantTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace varianttest;

namespace {

// ConvDerived derives from ConvBase, so a handle to it should read as Handle<ConvBase>; ConvOther
// is unrelated to both, so a living one should be refused.
class ConvBase : public Object {};
class ConvDerived : public ConvBase {};
class ConvOther : public Object {};

template <class T>
Handle<Object> makeObject() {
    // The object is registered, so its handle resolves through ObjectMap; every test that makes
    // one passes it to cremate before returning.
    return createRegisteredObject<T>(DefaultAllocator(), defaultAllocationCategory);
}
// Kills the object only if ObjectMap still finds it, then sweeps. An already cremated handle
// therefore just triggers another sweep.
void cremate(Handle<Object> h) {
    if (Object* o = ObjectMap().lookup(h))
        o->murder();
    cremateDeadObjects();
}

// ---- the conversion matrix ---------------------------------------------------------
//
// One reader per target type. Each answers the result code and, for the class
// targets, whether a failure carried the target's failure value.
struct Reader {
    // Matched by string against Row::converts and kNumbers, so it must be spelled exactly as it
    // appears there.
    const char* name;
    std::function<ErrorCode(const Variant&)> read;
    // The arithmetic readers answer true without looking. The Variant reader answers false, so a
    // failed get<Variant> also fails the test.
    std::function<bool(const Variant&)> failureValueIsDefault;  // only asked on failure
};

template <class T>
Reader arithmetic(const char* name) {
    // Only the result code is read here; the value an arithmetic target yields on failure is not
    // checked by this matrix.
    return {name, [](const Variant& v) { return v.get<T>().code; }, [](const Variant&) { return true; }};
}

const std::vector<Reader>& readers() {
    // Built once on first use; the order of entries is the order in which checkRow traces the
    // targets.
    static const std::vector<Reader> all = {
        arithmetic<bool>("bool"),
        arithmetic<char>("char"),
        arithmetic<signed char>("signed char"),
        arithmetic<short>("short"),
        arithmetic<int32_t>("int"),
        arithmetic<int64_t>("int64"),
        arithmetic<unsigned char>("unsigned char"),
        arithmetic<unsigned short>("unsigned short"),
        arithmetic<uint32_t>("unsigned int"),
        arithmetic<uint64_t>("uint64"),
        arithmetic<float>("float"),
        arithmetic<double>("double"),
        {"String", [](const Variant& v) { return v.get<String>().code; },
         [](const Variant& v) { return v.get<String>().value.empty(); }},
        {"ReflectorPtr", [](const Variant& v) { return v.get<ReflectorPtr>().code; },
         [](const Variant& v) { return !v.get<ReflectorPtr>().value; }},
        {"Vec4", [](const Variant& v) { return v.get<Vec4>().code; },
         [](const Variant& v) {
             // A failed Vec4 read must yield all four components zero.
             Vec4 x = v.get<Vec4>().value;
             return x.x == 0 && x.y == 0 && x.z == 0 && x.w == 0;
         }},
        {"Quaternion", [](const Variant& v) { return v.get<Quaternion>().code; },
         [](const Variant& v) {
             // A failed Quaternion read must yield the identity (r = 1, the rest 0), not all
             // zeros.
             Quaternion q = v.get<Quaternion>().value;
             return q.r == 1 && q.i == 0 && q.j == 0 && q.k == 0;
         }},
        {"Handle<Object>", [](const Variant& v) { return v.get<Handle<Object>>().code; },
         [](const Variant& v) { return !v.get<Handle<Object>>().value.isValid(); }},
        {"Handle<ConvBase>", [](const Variant& v) { return v.get<Handle<ConvBase>>().code; },
         [](const Variant& v) { return !v.get<Handle<ConvBase>>().value.isValid(); }},
        {"Variant", [](const Variant& v) { return v.get<Variant>().code; }, [](const Variant&) { return false; }},
    };
    return all;
}

// The names of all twelve arithmetic readers; every numeric source (int64, bool, float) converts
// to each of them.
const std::set<std::string> kNumbers = {"bool",          "char",           "signed char",  "short",  "int",   "int64",
                                        "unsigned char", "unsigned short", "unsigned int", "uint64", "float", "double"};

// s is taken by value, so kNumbers itself is never changed; a name already present is simply not
// added twice.
std::set<std::string> with(std::set<std::string> s, std::initializer_list<const char*> more) {
    for (const char* m : more)
        s.insert(m);
    return s;
}

struct Row {
    const char* source;
    // The Variant under test; each reader reads it in turn, so reading must not change it.
    Variant value;
    std::set<std::string> converts;  // every other target: NOT_CONVERTIBLE
};

// Runs every reader against one row. The trace names source and target, so a failure shows which
// cell of the matrix broke.
void checkRow(const Row& row) {
    for (const Reader& r : readers()) {
        SCOPED_TRACE(std::string(row.source) + " -> " + r.name);
        ErrorCode code = r.read(row.value);
        // Checked before the branch: neither success nor NOT_CONVERTIBLE may carry an HRESULT.
        EXPECT_EQ(code.getHRESULT(), 0);
        if (row.converts.count(r.name)) {
            EXPECT_EQ(code.getCode(), ErrorCode::SUCCESS);
        } else {
            EXPECT_EQ(code.getCode(), ErrorCode::NOT_CONVERTIBLE);
            // Only here is the failure value asked for, since the readers define it only for a
            // failed read.
            EXPECT_TRUE(r.failureValueIsDefault(row.value));
        }
    }
}

}  // namespace

// One row per Variant alternative, plus a null reflector. Each row names the targets it must
// convert to, and every other target must refuse.
TEST(VariantConversion, EveryAlternativeAgainstEveryTarget) {
    // Gives the VT_REFLECTOR row a non-null reflector.
    CountingThing thing;
    Handle<Object> base = makeObject<ConvBase>();
    // With no Python hooks installed nothing converts from a Python value;
    // a real interpreter started by another suite in this process must not
    // see the fake object.
    ScopedPythonHooks noHooks{PythonHooks{}};
    // Held by the VT_PYTHON row; with the empty hooks installed above, no conversion reaches it.
    FakePyObject py;
    // A null ReflectorPtr still converts to ReflectorPtr, since it is a value of that alternative.
    // The ConvBase handle converts to Handle<ConvBase>. The string "5" converts to no number.
    // Every row, VT_INVALID included, converts to Variant.
    const Row rows[] = {
        {"VT_INVALID", Variant(), {"Variant"}},
        {"VT_INT64", Variant(int64_t(5)), with(kNumbers, {"Variant"})},
        {"VT_BOOL", Variant(true), with(kNumbers, {"Variant"})},
        {"VT_FLOAT", Variant(2.5), with(kNumbers, {"Variant"})},
        {"VT_REFLECTOR", Variant(ReflectorPtr(&thing)), {"ReflectorPtr", "Variant"}},
        {"VT_REFLECTOR null", Variant(ReflectorPtr()), {"ReflectorPtr", "Variant"}},
        {"VT_HANDLE", Variant(base), {"Handle<Object>", "Handle<ConvBase>", "Variant"}},
        {"VT_STRING", Variant(String::copyFrom("5")), {"String", "Variant"}},
        {"VT_VECTOR", Variant(Vec4(1, 2, 3, 4)), {"Vec4", "Variant"}},
        {"VT_PYTHON", Variant(PythonObject::steal(asPy(py))), {"Variant"}},
        {"VT_QUATERNION", Variant(Quaternion(0.5f, 0.5f, 0.5f, 0.5f)), {"Quaternion", "Variant"}},
    };
    for (const Row& row : rows)
        checkRow(row);
    // The rows hold only the handle's id, so the object is cremated here.
    cremate(base);
}

// With the fake hooks, a Python object converts to whatever the object offers. The Variants'
// stolen references are given back when they go out of scope.
TEST(VariantConversion, PythonObjectsConvertThroughTheInstalledHooks) {
    // Installed before any Variant is made, so the steal and the later release both go through the
    // fake hooks.
    ScopedPythonHooks hooks(fakePythonHooks());
    CountingThing wrapper;
    // Offers a number, text, four floats and a wrapper, so every class target except the handles
    // should convert.
    FakePyObject accepting;
    accepting.refs = 2;  // the Variant below adopts one
    accepting.acceptsNumbers = true;
    accepting.number = 3;
    accepting.hasText = true;
    accepting.text = "[1, 2]";
    accepting.hasFloat4 = true;
    accepting.wrapper = &wrapper;
    // Offers nothing, so only the copy into a Variant succeeds.
    FakePyObject refusing;
    refusing.refs = 2;
    {
        // A handle is never read from a Python object.
        checkRow({"VT_PYTHON accepted", Variant(PythonObject::steal(asPy(accepting))),
                  with(kNumbers, {"String", "ReflectorPtr", "Vec4", "Quaternion", "Variant"})});
        // Each reader is called more than once per row (read, then the failure value), so repeated
        // reads must keep the reference counts balanced.
        checkRow({"VT_PYTHON refused", Variant(PythonObject::steal(asPy(refusing))), {"Variant"}});
    }
    // Both Variants gave back their stolen reference (2 to 1), so the reads leaked none.
    EXPECT_EQ(accepting.refs, 1);
    EXPECT_EQ(refusing.refs, 1);
    // Each ReflectorPtr read took a wrapper reference and released it with its temporary.
    EXPECT_EQ(wrapper.held(), 0);
}

// ---- the values of the numeric cells ---------------------------------------------------

namespace {

// One entry per arithmetic type, so read can pick the matching get<T>.
enum class Target { Bool, Char, SChar, Short, Int, Int64, UChar, UShort, UInt, UInt64, Float, Double };

// The value read, widened without loss for comparison.
struct Read {
    ErrorCode code;
    // Left at 0 when read returns a value-initialized Read.
    long double value = 0;
};

template <class T>
Read readAs(const Variant& v) {
    ErrorReturn<T> r = v.get<T>();
    // bool widens to 0 or 1; the code is kept even on failure.
    return {r.code, static_cast<long double>(r.value)};
}

Read read(const Variant& v, Target t) {
    switch (t) {
        case Target::Bool:
            return readAs<bool>(v);
        case Target::Char:
            return readAs<char>(v);
        case Target::SChar:
            return readAs<signed char>(v);
        case Target::Short:
            return readAs<short>(v);
        case Target::Int:
            return readAs<int32_t>(v);
        case Target::Int64:
            return readAs<int64_t>(v);
        case Target::UChar:
            return readAs<unsigned char>(v);
        case Target::UShort:
            return readAs<unsigned short>(v);
        case Target::UInt:
            return readAs<uint32_t>(v);
        case Target::UInt64:
            return readAs<uint64_t>(v);
        case Target::Float:
            return readAs<float>(v);
        case Target::Double:
            return readAs<double>(v);
    }
    // Reached only for a value outside the enumerators; returns a value-initialized Read.
    return {};
}

struct NumberCase {
    const char* what;
    Variant source;
    Target target;
    long double expected;
};

// No case expects NaN itself, since NaN never compares equal; NaN appears only as a source.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

// Each case must succeed and yield exactly its expected value after widening both sides to long
// double.
TEST(VariantConversion, NumbersNarrowByTheRules) {
    // Worked examples: 300 as unsigned char keeps the low byte, 300 − 256 = 44; 200 as signed char
    // is 200 − 256 = −56; 70000 as short is 70000 − 65536 = 4464; 16777217 lies halfway between
    // two floats and rounds to the even 16777216. For doubles, 300.9 truncates to 300, then 44.
    // −1e10 saturates to −2147483648, whose low 16 bits are 0. 1e10 through 64 bits as unsigned
    // int is 10000000000 − 2 × 4294967296 = 1410065408.
    const NumberCase cases[] = {
        // From the 64-bit integer: the low bits, in the target's signedness.
        {"300 as unsigned char", Variant(int64_t(300)), Target::UChar, 44},
        {"300 as char", Variant(int64_t(300)), Target::Char, 44},
        {"200 as signed char", Variant(int64_t(200)), Target::SChar, -56},
        {"257 as unsigned char", Variant(int64_t(257)), Target::UChar, 1},
        {"70000 as short", Variant(int64_t(70000)), Target::Short, 4464},
        {"-1 as unsigned char", Variant(int64_t(-1)), Target::UChar, 255},
        {"-1 as unsigned short", Variant(int64_t(-1)), Target::UShort, 65535},
        {"-1 as unsigned int", Variant(int64_t(-1)), Target::UInt, 4294967295.0L},
        {"-1 as uint64", Variant(int64_t(-1)), Target::UInt64, 18446744073709551615.0L},
        {"2^32 as int", Variant(INT64_C(4294967296)), Target::Int, 0},
        {"2^31 as int", Variant(INT64_C(2147483648)), Target::Int, -2147483648.0L},
        {"int64 min whole", Variant(std::numeric_limits<int64_t>::min()), Target::Int64,
         static_cast<long double>(std::numeric_limits<int64_t>::min())},
        {"2 as bool", Variant(int64_t(2)), Target::Bool, 1},
        {"256 as bool: a test against zero", Variant(int64_t(256)), Target::Bool, 1},
        {"-5 as bool", Variant(int64_t(-5)), Target::Bool, 1},
        {"0 as bool", Variant(int64_t(0)), Target::Bool, 0},
        {"2^24+1 as float: nearest, ties to even", Variant(INT64_C(16777217)), Target::Float, 16777216},
        {"2^53+1 as double", Variant(INT64_C(9007199254740993)), Target::Double, 9007199254740992.0L},
        {"5 as double", Variant(int64_t(5)), Target::Double, 5},
        // From the double: truncated toward zero through 32 bits (D32) ...
        {"2.9 as int", Variant(2.9), Target::Int, 2},
        {"-2.9 as int", Variant(-2.9), Target::Int, -2},
        {"-2.7 as int", Variant(-2.7), Target::Int, -2},
        {"300.9 as unsigned char", Variant(300.9), Target::UChar, 44},
        {"-1.5 as unsigned char", Variant(-1.5), Target::UChar, 255},
        {"-1.5 as short", Variant(-1.5), Target::Short, -1},
        {"70000.5 as unsigned short", Variant(70000.5), Target::UShort, 4464},
        // ... or through 64 bits (D64) for unsigned int and the 64-bit targets.
        {"-1.0 as unsigned int", Variant(-1.0), Target::UInt, 4294967295.0L},
        {"3e9 as unsigned int", Variant(3.0e9), Target::UInt, 3000000000.0L},
        {"-2.5 as int64", Variant(-2.5), Target::Int64, -2},
        {"1e15 as int64", Variant(1e15), Target::Int64, 1e15L},
        // Doubles the intermediate cannot hold saturate, then keep their low
        // bits; NaN reads as 0.
        {"1e10 as int saturates", Variant(1e10), Target::Int, 2147483647.0L},
        {"-1e10 as int saturates", Variant(-1e10), Target::Int, -2147483648.0L},
        {"1e10 as unsigned char", Variant(1e10), Target::UChar, 255},
        {"-1e10 as short", Variant(-1e10), Target::Short, 0},
        {"1e10 as unsigned int: fits 64 bits", Variant(1e10), Target::UInt, 1410065408.0L},
        {"1e19 as int64 saturates", Variant(1e19), Target::Int64, 9223372036854775807.0L},
        {"-inf as int64", Variant(-kInf), Target::Int64, -9223372036854775808.0L},
        {"inf as int", Variant(kInf), Target::Int, 2147483647.0L},
        {"NaN as int", Variant(kNaN), Target::Int, 0},
        {"NaN as unsigned int", Variant(kNaN), Target::UInt, 0},
        {"NaN as int64", Variant(kNaN), Target::Int64, 0},
        // bool from a double: only +0.0 and -0.0 are false.
        {"0.5 as bool", Variant(0.5), Target::Bool, 1},
        {"-0.0 as bool", Variant(-0.0), Target::Bool, 0},
        {"0.0 as bool", Variant(0.0), Target::Bool, 0},
        {"NaN as bool", Variant(kNaN), Target::Bool, 1},
        // Floating targets.
        {"0.1 as float: the nearest float", Variant(0.1), Target::Float, 0.1f},
        {"0.1 as double: unchanged", Variant(0.1), Target::Double, 0.1},
        {"1e300 as float overflows to infinity", Variant(1e300), Target::Float, kInf},
        // From bool: 0 or 1 everywhere.
        {"true as double", Variant(true), Target::Double, 1},
        {"true as int64", Variant(true), Target::Int64, 1},
        {"true as unsigned char", Variant(true), Target::UChar, 1},
        {"true as float", Variant(true), Target::Float, 1},
        {"false as int", Variant(false), Target::Int, 0},
        {"true as bool", Variant(true), Target::Bool, 1},
    };
    for (const NumberCase& c : cases) {
        Read r = read(c.source, c.target);
        EXPECT_EQ(r.code.getCode(), ErrorCode::SUCCESS) << c.what;
        // The expected 0.1f is widened the same way as the read float, so it compares equal.
        EXPECT_EQ(r.value, c.expected) << c.what;
    }
}

// Repeated reads, failing ones included, must keep the alternative and give back every string
// reference they take.
TEST(VariantConversion, ReadingLeavesTheVariantAsItWas) {
    // s holds one reference; the Variant adds one, which gives the count of 2 checked below.
    String s = String::copyFrom("text");
    Variant v(s);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(v.get<String>().value.toCString(), s.toCString());  // the buffer is shared
        // A string is never read as a number, as the matrix also checks.
        EXPECT_FALSE(v.get<int32_t>().code.succeeded());
    }
    EXPECT_EQ(v.getType(), Variant::VT_STRING);
    // Still 2 after four String reads, so each temporary result released its reference.
    EXPECT_EQ(s.refCount(), 2u);

    // get<Variant> copies any alternative, the empty one included.
    ErrorReturn<Variant> copy = Variant().get<Variant>();
    // Unlike every other target, get<Variant> on an empty Variant succeeds and yields an empty
    // copy.
    EXPECT_EQ(copy.code.getCode(), ErrorCode::SUCCESS);
    EXPECT_EQ(copy.value.getType(), Variant::VT_INVALID);
    ErrorReturn<Variant> copied = v.get<Variant>();
    EXPECT_EQ(copied.value.getType(), Variant::VT_STRING);
    EXPECT_EQ(copied.value.get<String>().value.toCString(), s.toCString());
    // The copy keeps the Quaternion's components; the second constructor argument lands in i.
    ErrorReturn<Quaternion> q = Variant(Quaternion(0, 1, 0, 0)).get<Variant>().value.get<Quaternion>();
    EXPECT_EQ(q.value.i, 1.0f);
}

// ---- handles -------------------------------------------------------------------------------

TEST(VariantConversion, HandleReadsKeepTheIdAndRefuseForeignClasses) {
    // Handles of the base class, the derived class and an unrelated class, plus one whose object
    // is cremated at once.
    Handle<Object> base = makeObject<ConvBase>();
    Handle<Object> derived = makeObject<ConvDerived>();
    Handle<Object> other = makeObject<ConvOther>();
    Handle<Object> dead = makeObject<ConvOther>();
    cremate(dead);

    // id is checked even on failure, where the invalid handle (id 0) is expected.
    struct Case {
        const char* what;
        Variant source;
        bool converts;
        uint32_t id;
    };
    auto asBase = [](const Variant& v) { return v.get<Handle<ConvBase>>(); };
    // A cremated object's handle still converts and keeps its id. Only a living object of an
    // unrelated class is refused, with id 0. The same id stored as an integer is not a handle.
    const Case cases[] = {
        {"its own class", Variant(base), true, base.getId()},
        {"a derived class", Variant(derived), true, derived.getId()},
        {"the invalid handle", Variant(Handle<Object>()), true, 0},
        {"a cremated object keeps its id", Variant(dead), true, dead.getId()},
        // A living object of an unrelated class is refused with the invalid handle.
        {"a living object of another class", Variant(other), false, 0},
        // No other alternative is read as a handle, not even the id as a number.
        {"the id as an integer", Variant(int64_t(base.getId())), false, 0},
        {"a string", Variant(String::copyFrom("1")), false, 0},
    };
    for (const Case& c : cases) {
        ErrorReturn<Handle<ConvBase>> r = asBase(c.source);
        EXPECT_EQ(r.code.getCode(), c.converts ? ErrorCode::SUCCESS : ErrorCode::NOT_CONVERTIBLE) << c.what;
        // A refusal carries no HRESULT.
        EXPECT_EQ(r.code.getHRESULT(), 0) << c.what;
        EXPECT_EQ(r.value.getId(), c.id) << c.what;
    }

    // As Handle<Object> every id reads back unchanged, whatever its class.
    Variant v(unchecked_handle_cast<ConvOther>(other));
    EXPECT_EQ(v.get<Handle<Object>>().value, other);
    // The typed handle resolves to the same object ObjectMap finds for the id.
    EXPECT_EQ(v.get<Handle<ConvOther>>().value.lookup().get(), ObjectMap().lookup(other));
    // Resolving a dead id yields nothing.
    EXPECT_FALSE(Variant(dead).get<Handle<ConvOther>>().value.lookup());
    // Twice the same, and the Variant unchanged.
    EXPECT_EQ(Variant(derived).get<Handle<ConvBase>>().value, Variant(derived).get<Handle<ConvBase>>().value);
    // The reads above left the Variant holding its handle.
    EXPECT_EQ(v.getType(), Variant::VT_HANDLE);

    // dead was already cremated above, so it is not passed again.
    cremate(base);
    cremate(derived);
    cremate(other);
}

// ---- enumerations --------------------------------------------------------------------------

namespace {
// Includes a negative enumerator, to check that a record's 64-bit value is read back with its
// sign.
enum class Shape : int32_t { Sphere = 1, Box = 2, Negative = -4 };
}

// A Shape can be read from an integer, a truncated double or an ENUMVALUE record. Other records, a
// null reflector, a string and the empty Variant are refused.
TEST(VariantConversion, EnumerationsReadRecordsOrNumbers) {
    CountingThing boxRecord(IReflectedThing::ENUMVALUE, 2);
    // The record holds −4 as its uint64 bit pattern; reading it as Shape must recover
    // Shape::Negative.
    CountingThing negativeRecord(IReflectedThing::ENUMVALUE, static_cast<uint64_t>(int64_t(-4)));
    // A record of another kind than ENUMVALUE, which the read must refuse.
    CountingThing functionRecord(IReflectedThing::FUNCTION);
    struct Case {
        const char* what;
        Variant source;
        bool converts;
        Shape expected;
    };
    // 1.9 truncates to 1, which is Shape::Sphere. The string "Box" is refused, since names are not
    // looked up.
    const Case cases[] = {
        {"an integer", Variant(int64_t(2)), true, Shape::Box},
        {"a double, truncated", Variant(1.9), true, Shape::Sphere},
        {"an enumerator record", Variant(ReflectorPtr(&boxRecord)), true, Shape::Box},
        {"a negative enumerator record", Variant(ReflectorPtr(&negativeRecord)), true, Shape::Negative},
        {"a record that is no enumerator", Variant(ReflectorPtr(&functionRecord)), false, Shape{}},
        {"a null record", Variant(ReflectorPtr()), false, Shape{}},
        {"a string", Variant(String::copyFrom("Box")), false, Shape{}},
        {"nothing", Variant(), false, Shape{}},
    };
    for (const Case& c : cases) {
        ErrorReturn<Shape> r = c.source.get<Shape>();
        EXPECT_EQ(r.code.getCode(), c.converts ? ErrorCode::SUCCESS : ErrorCode::NOT_CONVERTIBLE) << c.what;
        // The value is compared only on success; the failed reads' value is not specified by these
        // cases.
        if (c.converts) {
            EXPECT_EQ(r.value, c.expected) << c.what;
        }
    }
}

// ---- Python values --------------------------------------------------------------------------

TEST(VariantConversion, PythonValuesAskForTheExactTarget) {
    ScopedPythonHooks hooks(fakePythonHooks());
    FakePyObject zero;
    // One reference is adopted by the Variant below through steal.
    zero.refs = 2;
    zero.acceptsNumbers = true;
    zero.number = 0;
    Variant v(PythonObject::steal(asPy(zero)));
    // A converted zero is a value like any other.
    ErrorReturn<int32_t> i = v.get<int32_t>();
    EXPECT_EQ(i.code.getCode(), ErrorCode::SUCCESS);
    EXPECT_EQ(i.value, 0);
    // An int32_t read asked the hook for Int32.
    EXPECT_EQ(lastNumberTarget(), PythonNumberTarget::Int32);

    // long long asks for Int64, the same as int64_t.
    const std::pair<std::function<void()>, PythonNumberTarget> asked[] = {
        {[&] { v.get<bool>(); }, PythonNumberTarget::Bool},
        {[&] { v.get<char>(); }, PythonNumberTarget::Char},
        {[&] { v.get<signed char>(); }, PythonNumberTarget::Int8},
        {[&] { v.get<unsigned char>(); }, PythonNumberTarget::UInt8},
        {[&] { v.get<short>(); }, PythonNumberTarget::Int16},
        {[&] { v.get<unsigned short>(); }, PythonNumberTarget::UInt16},
        {[&] { v.get<uint32_t>(); }, PythonNumberTarget::UInt32},
        {[&] { v.get<int64_t>(); }, PythonNumberTarget::Int64},
        {[&] { v.get<long long>(); }, PythonNumberTarget::Int64},
        {[&] { v.get<uint64_t>(); }, PythonNumberTarget::UInt64},
        {[&] { v.get<float>(); }, PythonNumberTarget::Float},
        {[&] { v.get<double>(); }, PythonNumberTarget::Double},
    };
    for (const auto& [readIt, target] : asked) {
        // The result is discarded; only the target the hook was asked for is checked.
        readIt();
        EXPECT_EQ(lastNumberTarget(), target) << static_cast<int>(target);
    }
}

// A Python object offering four floats fills the components in order: x, y, z, w for a Vec4 and r,
// i, j, k for a Quaternion.
TEST(VariantConversion, PythonSequencesFillVectorsAndQuaternionsInOrder) {
    ScopedPythonHooks hooks(fakePythonHooks());
    FakePyObject four;
    four.refs = 2;
    // items[0] to items[3] are the four floats the hooks hand back.
    four.hasFloat4 = true;
    four.items[0] = 1;
    four.items[1] = 2;
    four.items[2] = 3;
    four.items[3] = 4;
    Variant v(PythonObject::steal(asPy(four)));
    Vec4 x = v.get<Vec4>().value;
    EXPECT_EQ(x.x, 1);
    EXPECT_EQ(x.y, 2);
    EXPECT_EQ(x.z, 3);
    EXPECT_EQ(x.w, 4);
    // A quaternion is taken as it comes, not normalised.
    Quaternion q = v.get<Quaternion>().value;
    // items[0] goes to r, so the real part comes first.
    EXPECT_EQ(q.r, 1);
    EXPECT_EQ(q.i, 2);
    EXPECT_EQ(q.j, 3);
    EXPECT_EQ(q.k, 4);

    // The text, and the wrapper as a reflected thing holding its own reference.
    CountingThing wrapper;
    FakePyObject fn;
    fn.refs = 2;
    fn.hasText = true;
    fn.text = "<function f>";
    fn.wrapper = &wrapper;
    Variant f(PythonObject::steal(asPy(fn)));
    // The String read returns the object's text unchanged.
    EXPECT_EQ((f.get<String>().value).view(), "<function f>");
    {
        ErrorReturn<ReflectorPtr> r1 = f.get<ReflectorPtr>();
        ErrorReturn<ReflectorPtr> r2 = f.get<ReflectorPtr>();
        // Both reads yield the same wrapper.
        EXPECT_EQ(r1.value, r2.value);
        // Each result holds its own wrapper reference: two reads, a count of 2.
        EXPECT_EQ(wrapper.held(), 2);
    }
    // Back to 0 while f is still alive, so the Variant itself holds no wrapper reference.
    EXPECT_EQ(wrapper.held(), 0);
}

// Without hooks, only a VT_PYTHON Variant reads as PythonObject. With a fromVariant hook, the hook
// decides per value.
TEST(VariantConversion, ValuesBecomePythonOnlyOnceTheHooksAreThere) {
    // Before the interpreter: nothing but a Python object itself is one.
    ScopedPythonHooks before{PythonHooks{}};
    EXPECT_EQ(Variant(3).get<PythonObject>().code.getCode(), ErrorCode::NOT_CONVERTIBLE);
    EXPECT_EQ(Variant().get<PythonObject>().code.getCode(), ErrorCode::NOT_CONVERTIBLE);

    // The fake hooks, with fromVariant replaced so that only VT_INT64 values become Python
    // objects.
    PythonHooks h = fakePythonHooks();
    // Static, so the captureless lambda below can refer to it.
    static FakePyObject made;
    h.fromVariant = [](const Variant& v, PythonObject& out) {
        if (v.getType() != Variant::VT_INT64)
            return false;
        // borrow adds a reference, which makes made.refs 2 while the result lives.
        out = PythonObject::borrow(asPy(made));
        return true;
    };
    ScopedPythonHooks hooks(h);
    {
        ErrorReturn<PythonObject> r = Variant(3).get<PythonObject>();
        EXPECT_EQ(r.code.getCode(), ErrorCode::SUCCESS);
        EXPECT_EQ(r.value.get(), asPy(made));
        EXPECT_EQ(made.refs, 2);
        // The hook returns false for a Vec4, which becomes NOT_CONVERTIBLE.
        EXPECT_EQ(Variant(Vec4()).get<PythonObject>().code.getCode(), ErrorCode::NOT_CONVERTIBLE);
    }
    // The PythonObject result released its reference at the end of the block.
    EXPECT_EQ(made.refs, 1);
}
