#pragma once

#include "core/base/ErrorCode.h"
#include "core/base/IStringizable.h"
#include "core/base/String.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "reflection/runtime/PythonObject.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>

class Object;
class Variant;

// The content of an empty Variant.
struct invalid_variant_tag {
    bool operator==(const invalid_variant_tag&) const noexcept { return true; }
};

// ---------------------------------------------------------------------------
// Which native types travel in a Variant.
// ---------------------------------------------------------------------------
namespace object_detail {

template <class T>
struct IsHandle : std::false_type {};
template <class X>
struct IsHandle<Handle<X>> : std::true_type {};

// bool, every standard integer type of 8 to 64 bits, float and double.
template <class T>
inline constexpr bool isArithmetic =
    std::is_same_v<T, bool> || std::is_same_v<T, char> || std::is_same_v<T, signed char> ||
    std::is_same_v<T, unsigned char> || std::is_same_v<T, short> || std::is_same_v<T, unsigned short> ||
    std::is_same_v<T, int> || std::is_same_v<T, unsigned int> || std::is_same_v<T, long> ||
    std::is_same_v<T, unsigned long> || std::is_same_v<T, long long> || std::is_same_v<T, unsigned long long> ||
    std::is_same_v<T, float> || std::is_same_v<T, double>;

template <class T>
inline constexpr bool isValue =
    isArithmetic<T> || std::is_enum_v<T> || IsHandle<T>::value || std::is_same_v<T, String> ||
    std::is_same_v<T, ReflectorPtr> || std::is_same_v<T, Vec4> || std::is_same_v<T, Quaternion> ||
    std::is_same_v<T, PythonObject> || std::is_same_v<T, Variant>;

}  // namespace object_detail

// A type that Variant::set and the Variant constructor take. Exact types only:
// a pointer or a class that merely converts to bool or int is refused at
// compile time instead of becoming VT_BOOL.
template <class T>
concept VariantStorable = object_detail::isValue<T>;

// A type that Variant::get<T> reads (after const and reference are removed):
// the same set. Invoker generators test parameter and result types with these
// two; a signature with any other type gets no invoker.
template <class T>
concept VariantReadable = object_detail::isValue<T>;

// ---------------------------------------------------------------------------
// SetToVariant: a native value in the form the Variant stores it.
// Signed integers (plain char included, which is signed here) are
// sign-extended to 64 bits, unsigned ones zero-extended; float is widened
// exactly to double; a handle of any class becomes the Handle<Object> with the
// same id; enumerators are stored as their value as a signed 32-bit integer.
//
// The engine's integer widths follow the game's original platform, where
// `long` was 32 bits: engine code says int32_t/uint32_t for those. Here `long`
// and `unsigned long` are the 64-bit types (int64_t and uint64_t are them), so
// they are stored whole; a 64-bit unsigned value keeps its bit pattern.
// ---------------------------------------------------------------------------
inline bool SetToVariant(bool v) noexcept {
    return v;
}
inline int64_t SetToVariant(char v) noexcept {
    return v;
}
inline int64_t SetToVariant(signed char v) noexcept {
    return v;
}
inline int64_t SetToVariant(short v) noexcept {
    return v;
}
inline int64_t SetToVariant(int v) noexcept {
    return v;
}
inline int64_t SetToVariant(long v) noexcept {
    return v;
}
inline int64_t SetToVariant(long long v) noexcept {
    return v;
}
inline int64_t SetToVariant(unsigned char v) noexcept {
    return v;
}
inline int64_t SetToVariant(unsigned short v) noexcept {
    return v;
}
inline int64_t SetToVariant(unsigned int v) noexcept {
    return v;
}
inline int64_t SetToVariant(unsigned long v) noexcept {
    return static_cast<int64_t>(v);
}
inline int64_t SetToVariant(unsigned long long v) noexcept {
    return static_cast<int64_t>(v);
}
inline double SetToVariant(float v) noexcept {
    return v;
}
inline double SetToVariant(double v) noexcept {
    return v;
}
inline const PythonObject& SetToVariant(const PythonObject& v) noexcept {
    return v;
}
inline const String& SetToVariant(const String& v) noexcept {
    return v;
}
inline const ReflectorPtr& SetToVariant(const ReflectorPtr& v) noexcept {
    return v;
}
inline const Vec4& SetToVariant(const Vec4& v) noexcept {
    return v;
}
inline const Quaternion& SetToVariant(const Quaternion& v) noexcept {
    return v;
}
template <class X>
inline Handle<Object> SetToVariant(const Handle<X>& h) noexcept {
    return unchecked_handle_cast<Object>(h);
}
template <class E>
requires std::is_enum_v<E>
inline int64_t SetToVariant(E v) noexcept {
    return static_cast<int32_t>(v);
}
// A pointer is no value: without this it would silently become VT_BOOL.
template <class T>
void SetToVariant(T*) = delete;

// ---------------------------------------------------------------------------
// Conversion visitors, one per target type (defined below the class).
// ---------------------------------------------------------------------------
template <class T, class Enable = void>
struct GetFromVariant;

namespace object_detail {
// One bit per alternative of V that is trivially destroyed.
template <class V, size_t... I>
constexpr uint32_t triviallyDestroyedKinds(std::index_sequence<I...>) {
    return ((std::is_trivially_destructible_v<std::variant_alternative_t<I, V>> ? 1u << I : 0u) | ...);
}
}  // namespace object_detail

// The value passed across reflection, messages and scripts: exactly one of
// ten alternatives. Integers of every width and every enumerator share the
// 64-bit integer, float and double share the double, and handles of every
// class share Handle<Object> (the class is not kept).
//
// A Variant owns what it holds: a String shares its buffer, a ReflectorPtr
// holds one reference, a Python object one Python reference; a handle holds
// only the id. Nothing is allocated by the Variant itself, and nothing in it
// is virtual: argument lists build and drop several per call.
class Variant {
public:
    // The values are fixed: they are the alternative's index in the storage
    // and the numbers that scripts and logs see.
    enum ValueType : int32_t {
        VT_INVALID = 0,
        VT_INT64 = 1,
        VT_BOOL = 2,
        VT_FLOAT = 3,  // holds a double
        VT_REFLECTOR = 4,
        VT_HANDLE = 5,
        VT_STRING = 6,
        VT_VECTOR = 7,
        VT_PYTHON = 8,
        VT_QUATERNION = 9,
        VT_NUM_TYPES = 10,
        VT_NONE = 0,
    };

    typedef std::variant<invalid_variant_tag, int64_t, bool, double, ReflectorPtr, Handle<Object>, String, Vec4,
                         PythonObject, Quaternion>
        StorageType;

    Variant() noexcept : storage() {}
    Variant(const Variant& rhs) : storage(rhs.storage) {}
    Variant(Variant&& rhs) noexcept : storage(std::move(rhs.storage)) {}
    Variant& operator=(const Variant& rhs) {
        storage = rhs.storage;
        return *this;
    }
    Variant& operator=(Variant&& rhs) noexcept {
        storage = std::move(rhs.storage);
        return *this;
    }
    // Numbers, bools and handles hold nothing to release: they are dropped
    // without the storage's dispatch over every alternative.
    ~Variant() {
        const size_t kind = storage.index();
        if (kind < VT_NUM_TYPES && ((kReleaseFreeKinds >> kind) & 1))
            return;
        storage.~StorageType();
    }

    // Holds the value in the alternative that SetToVariant names for a T.
    template <class T>
    requires(VariantStorable<T> && !std::is_same_v<T, Variant>) Variant(const T& value);
    template <class T>
    requires(VariantStorable<T> && !std::is_same_v<T, Variant>) Variant& operator=(const T& value) {
        set(value);
        return *this;
    }

    // Replaces the held value. The new value is formed first; when it lands in
    // the alternative already held, only the content is overwritten,
    // otherwise the old content is released and the new alternative stored.
    template <class T>
    requires VariantStorable<T>
    void set(const T& value);

    // The held value read as a T (see GetFromVariant); NOT_CONVERTIBLE, with
    // hr 0, when the alternative does not convert. Never changes the Variant
    // and never throws. For an enumeration type E: an enumerator record
    // (VT_REFLECTOR) gives its value, anything else is read as an int.
    template <class T>
    ErrorReturn<T> get() const;

    ValueType getType() const noexcept { return static_cast<ValueType>(storage.index()); }
    bool isValid() const noexcept { return storage.index() != VT_INVALID; }

    // Back to VT_INVALID, releasing what was held.
    void unset() noexcept { storage.emplace<VT_INVALID>(); }

    // "<variant>", whatever the value. Convert with get<String> for text.
    String toString() const;

    // The raw storage, for code that dispatches on every alternative (the
    // Python conversion, for instance). Its index is getType().
    const StorageType& getStorage() const noexcept { return storage; }
    template <class F>
    decltype(auto) visit(F&& f) const {
        return std::visit(std::forward<F>(f), storage);
    }

private:
    // The two reads that need the rest of the reflection layer.
    ErrorReturn<int32_t> readEnumValue() const;
    ErrorReturn<PythonObject> readPythonObject() const;

    // One bit per alternative whose destruction does nothing: the trivially
    // destroyed ones, and Handle<Object>, whose defaulted destructor is only
    // non-trivial because its base is polymorphic.
    static constexpr uint32_t kReleaseFreeKinds =
        object_detail::triviallyDestroyedKinds<StorageType>(std::make_index_sequence<VT_NUM_TYPES>()) |
        (1u << VT_HANDLE);

    // In a union so that the destructor above decides whether the storage's
    // own destructor runs.
    union {
        StorageType storage;
    };
};

// The stored form of a whole Variant is its storage.
inline const Variant::StorageType& SetToVariant(const Variant& v) noexcept {
    return v.getStorage();
}

// ---------------------------------------------------------------------------
// Numeric rules.
// ---------------------------------------------------------------------------
namespace object_detail {

template <class T, class S>
struct IndexOf;
template <class T, class... Alts>
struct IndexOf<T, std::variant<Alts...>> {
    static constexpr size_t value = [] {
        constexpr bool same[] = {std::is_same_v<T, Alts>...};
        for (size_t i = 0; i < sizeof...(Alts); ++i)
            if (same[i])
                return i;
        return sizeof...(Alts);
    }();
};

template <class T>
inline ErrorReturn<T> notConvertible() {
    return ErrorReturn<T>(ErrorCode(ErrorCode::NOT_CONVERTIBLE));
}
template <class T>
inline ErrorReturn<T> converted(const T& v) {
    return ErrorReturn<T>(v, ErrorCode::SUCCESS);
}

// A double truncated toward zero to a 32-bit signed integer. Out of range
// saturates and NaN gives 0, so every double has a defined result.
inline int32_t truncateTo32(double d) noexcept {
    if (std::isnan(d))
        return 0;
    if (d >= 2147483648.0)
        return std::numeric_limits<int32_t>::max();
    if (d <= -2147483649.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(d);
}

// The same to a 64-bit signed integer.
inline int64_t truncateTo64(double d) noexcept {
    if (std::isnan(d))
        return 0;
    if (d >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (d < -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

// The two's-complement low bits of v, read in T's signedness.
template <class T>
inline T lowBits(int64_t v) noexcept {
    return static_cast<T>(static_cast<uint64_t>(v));
}

// Integer targets narrower than 32 bits and the signed 32-bit ones go through
// a 32-bit intermediate; the unsigned 32-bit and all 64-bit ones through a
// 64-bit one (so -1.0 reads as 4294967295 and 3e9 as 3000000000).
template <class T>
inline constexpr bool truncatesThrough32 = sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>);

template <class T>
inline T fromInt64(int64_t v) noexcept {
    if constexpr (std::is_same_v<T, bool>)
        return v != 0;
    else if constexpr (std::is_floating_point_v<T>)
        return static_cast<T>(v);  // one rounding to nearest, ties to even
    else
        return lowBits<T>(v);
}

template <class T>
inline T fromDouble(double d) noexcept {
    if constexpr (std::is_same_v<T, bool>)
        return d != 0.0;  // -0.0 is false, NaN is true
    else if constexpr (std::is_floating_point_v<T>)
        return static_cast<T>(d);
    else if constexpr (truncatesThrough32<T>)
        return lowBits<T>(truncateTo32(d));
    else
        return lowBits<T>(truncateTo64(d));
}

template <class T>
constexpr PythonNumberTarget pythonTargetOf() {
    if constexpr (std::is_same_v<T, bool>)
        return PythonNumberTarget::Bool;
    else if constexpr (std::is_same_v<T, char>)
        return PythonNumberTarget::Char;
    else if constexpr (std::is_same_v<T, float>)
        return PythonNumberTarget::Float;
    else if constexpr (std::is_same_v<T, double>)
        return PythonNumberTarget::Double;
    else if constexpr (sizeof(T) == 1)
        return std::is_signed_v<T> ? PythonNumberTarget::Int8 : PythonNumberTarget::UInt8;
    else if constexpr (sizeof(T) == 2)
        return std::is_signed_v<T> ? PythonNumberTarget::Int16 : PythonNumberTarget::UInt16;
    else if constexpr (sizeof(T) == 4)
        return std::is_signed_v<T> ? PythonNumberTarget::Int32 : PythonNumberTarget::UInt32;
    else
        return std::is_signed_v<T> ? PythonNumberTarget::Int64 : PythonNumberTarget::UInt64;
}

// The C++ type a PythonNumberTarget writes: T itself, except that the 64-bit
// integer targets write int64_t / uint64_t.
template <class T>
using PythonOutType = std::conditional_t<std::is_integral_v<T> && sizeof(T) == 8 && !std::is_same_v<T, bool>,
                                         std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>, T>;

}  // namespace object_detail

// ---------------------------------------------------------------------------
// The visitors.
// ---------------------------------------------------------------------------

// bool, the integer types, float and double. Only the integer, double, bool
// and Python alternatives convert.
template <class ResultType>
struct SimpleVariantConversionHelper {
    typedef ErrorReturn<ResultType> ActualReturnType;

    // Every other alternative.
    template <class U>
    ActualReturnType operator()(const U&) const {
        return object_detail::notConvertible<ResultType>();
    }
    ActualReturnType operator()(int64_t value) const {
        return object_detail::converted(object_detail::fromInt64<ResultType>(value));
    }
    ActualReturnType operator()(double value) const {
        return object_detail::converted(object_detail::fromDouble<ResultType>(value));
    }
    ActualReturnType operator()(bool value) const {
        return object_detail::converted(static_cast<ResultType>(value ? 1 : 0));
    }
    // The registered converter of the Python layer decides; a refusal, or an
    // out-of-range number, is NOT_CONVERTIBLE.
    ActualReturnType operator()(const PythonObject& value) const {
        auto hook = pythonHooks().toNumber;
        object_detail::PythonOutType<ResultType> out{};
        if (!value || !hook || !hook(value.get(), object_detail::pythonTargetOf<ResultType>(), &out))
            return object_detail::notConvertible<ResultType>();
        return object_detail::converted(static_cast<ResultType>(out));
    }
};

template <class T>
struct GetFromVariant<T, std::enable_if_t<object_detail::isArithmetic<T>>> : SimpleVariantConversionHelper<T> {};

// Text comes only from a string or from Python's str() of a Python object;
// numbers are never turned into text.
template <>
struct GetFromVariant<String> {
    template <class U>
    ErrorReturn<String> operator()(const U&) const {
        return object_detail::notConvertible<String>();
    }
    ErrorReturn<String> operator()(const String& h) const { return object_detail::converted(h); }
    ErrorReturn<String> operator()(const PythonObject& value) const {
        auto hook = pythonHooks().toText;
        String out;
        if (!value || !hook || !hook(value.get(), out))
            return object_detail::notConvertible<String>();
        return object_detail::converted(out);
    }
};

template <>
struct GetFromVariant<ReflectorPtr> {
    template <class U>
    ErrorReturn<ReflectorPtr> operator()(const U&) const {
        return object_detail::notConvertible<ReflectorPtr>();
    }
    ErrorReturn<ReflectorPtr> operator()(const ReflectorPtr& p) const { return object_detail::converted(p); }
    ErrorReturn<ReflectorPtr> operator()(const PythonObject& value) const {
        auto hook = pythonHooks().toReflector;
        ReflectorPtr out;
        if (!value || !hook || !hook(value.get(), out))
            return object_detail::notConvertible<ReflectorPtr>();
        return object_detail::converted(out);
    }
};

// Vec4 and Quaternion: their own alternative, or a Python object of length 4
// whose items convert to float. They do not convert into each other. A
// failure carries the zero vector or the identity quaternion.
template <>
struct GetFromVariant<Vec4> {
    template <class U>
    ErrorReturn<Vec4> operator()(const U&) const {
        return object_detail::notConvertible<Vec4>();
    }
    ErrorReturn<Vec4> operator()(const Vec4& value) const { return object_detail::converted(value); }
    ErrorReturn<Vec4> operator()(const PythonObject& o) const {
        auto hook = pythonHooks().toFloat4;
        float f[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (!o || !hook || !hook(o.get(), f))
            return object_detail::notConvertible<Vec4>();
        return object_detail::converted(Vec4(f[0], f[1], f[2], f[3]));
    }
};

template <>
struct GetFromVariant<Quaternion> {
    template <class U>
    ErrorReturn<Quaternion> operator()(const U&) const {
        return object_detail::notConvertible<Quaternion>();
    }
    ErrorReturn<Quaternion> operator()(const Quaternion& value) const { return object_detail::converted(value); }
    // Stored as it comes: not normalised.
    ErrorReturn<Quaternion> operator()(const PythonObject& o) const {
        auto hook = pythonHooks().toFloat4;
        float f[4] = {1.0f, 0.0f, 0.0f, 0.0f};
        if (!o || !hook || !hook(o.get(), f))
            return object_detail::notConvertible<Quaternion>();
        return object_detail::converted(Quaternion(f[0], f[1], f[2], f[3]));
    }
};

// Every alternative, VT_INVALID included, gives a copy.
template <>
struct GetFromVariant<Variant> {
    ErrorReturn<Variant> operator()(const invalid_variant_tag&) const { return object_detail::converted(Variant()); }
    template <class U>
    ErrorReturn<Variant> operator()(const U& content) const {
        return object_detail::converted(Variant(content));
    }
};

// Only VT_HANDLE converts, and the id is kept as it is: 0 gives the invalid
// handle, and an id that no longer resolves (a cremated object) converts too;
// whoever uses the handle finds that out when resolving it. An id that names
// a living object which is not an X (nor derived from X) is refused, so no
// caller can be handed an object of the wrong class under a typed handle.
template <class X>
struct GetFromVariant<Handle<X>> {
    ErrorReturn<Handle<X>> operator()(const Handle<Object>& h) const {
        if constexpr (!std::is_same_v<X, Object>) {
            Object* obj = ObjectMap().lookupId(h.getId());
            if (obj && !object_detail::objectAs<X>(obj))
                return object_detail::notConvertible<Handle<X>>();
        }
        return object_detail::converted(unchecked_handle_cast<X>(h));
    }
    template <class U>
    ErrorReturn<Handle<X>> operator()(const U&) const {
        return object_detail::notConvertible<Handle<X>>();
    }
};

// ---------------------------------------------------------------------------
// Variant members.
// ---------------------------------------------------------------------------
// Formed directly in the alternative that SetToVariant names.
template <class T>
requires(VariantStorable<T> && !std::is_same_v<T, Variant>) inline Variant::Variant(const T& value)
    : storage(std::in_place_index<
                  object_detail::IndexOf<std::remove_cvref_t<decltype(SetToVariant(value))>, StorageType>::value>,
              SetToVariant(value)) {}

template <class T>
requires VariantStorable<T>
inline void Variant::set(const T& value) {
    if constexpr (std::is_same_v<T, Variant>) {
        storage = value.storage;
    } else {
        using Stored = std::remove_cvref_t<decltype(SetToVariant(value))>;
        constexpr size_t index = object_detail::IndexOf<Stored, StorageType>::value;
        static_assert(index < VT_NUM_TYPES, "SetToVariant must answer a stored type");
        if (storage.index() == index) {
            std::get<index>(storage) = SetToVariant(value);
        } else {
            Stored stored(SetToVariant(value));  // built before the old content goes
            storage.template emplace<index>(std::move(stored));
        }
    }
}

template <class T>
inline ErrorReturn<T> Variant::get() const {
    static_assert(VariantReadable<T>, "Variant::get: not a type a Variant converts to");
    if constexpr (std::is_enum_v<T>) {
        ErrorReturn<int32_t> v = readEnumValue();
        if (!v.code.succeeded())
            return ErrorReturn<T>(v.code);
        return ErrorReturn<T>(static_cast<T>(v.value));
    } else if constexpr (std::is_same_v<T, PythonObject>) {
        return readPythonObject();
    } else {
        return std::visit(GetFromVariant<T>(), storage);
    }
}

// Angle helpers, in single precision: PI / 180 and 180 / PI rounded to float.
inline float DegToRad(float degrees) noexcept {
    return degrees * 0.017453292f;
}
inline float RadToDeg(float radians) noexcept {
    return radians * 57.2957763671875f;
}
