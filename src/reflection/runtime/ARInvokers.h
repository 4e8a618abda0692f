#pragma once

#include "core/base/ErrorCode.h"
#include "core/base/Hints.h"
#include "core/memory/Allocators.h"
#include "core/object/Handle.h"
#include "core/object/Object.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/SavedArguments.h"
#include "reflection/runtime/TypedText.h"
#include "reflection/runtime/Variant.h"

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

namespace object_detail {

// What a function pointer or member function pointer takes and gives.
template <class F>
struct FnTraits {
    static constexpr bool supported = false;
};

template <bool Member, class C, class R, class... A>
struct FnTraitsBase {
    static constexpr bool supported = true;
    static constexpr bool isMember = Member;
    static constexpr size_t arity = sizeof...(A);
    // Arguments a call takes: the parameters, plus the receiver of a member.
    static constexpr size_t paramCount = arity + (Member ? 1 : 0);
    using Class = C;
    using Result = R;
    using Args = std::tuple<A...>;
};

template <class R, class... A>
struct FnTraits<R (*)(A...)> : FnTraitsBase<false, void, R, A...> {};
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraitsBase<false, void, R, A...> {};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...)> : FnTraitsBase<true, C, R, A...> {};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraitsBase<true, C, R, A...> {};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) noexcept> : FnTraitsBase<true, C, R, A...> {};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) const noexcept> : FnTraitsBase<true, C, R, A...> {};

template <class T>
struct IsErrorReturn : std::false_type {};
template <class U>
struct IsErrorReturn<ErrorReturn<U>> : std::true_type {
    using Value = U;
};

// A parameter converts when its type without const and reference is a type
// that Variant::get reads. Pointers and other classes do not.
template <class P>
inline constexpr bool paramConvertible =
    !std::is_pointer_v<std::remove_reference_t<P>> && VariantReadable<std::remove_cvref_t<P>>;

// Results: nothing, an ErrorCode, an ErrorReturn of nothing or of a value that
// a Variant stores, or such a value itself.
template <class R>
constexpr bool resultConvertible() {
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_void_v<R> || std::is_same_v<D, ErrorCode> || std::is_same_v<D, ErrorReturn<void>>)
        return true;
    else if constexpr (std::is_pointer_v<std::remove_reference_t<R>>)
        return false;
    else if constexpr (IsErrorReturn<D>::value)
        return VariantStorable<typename IsErrorReturn<D>::Value>;
    else
        return VariantStorable<D>;
}

template <class Tuple>
struct AllParamsConvertible;
template <class... A>
struct AllParamsConvertible<std::tuple<A...>> {
    static constexpr bool value = (paramConvertible<A> && ...);
};

KV_ALWAYS_INLINE inline ErrorReturn<Variant> callFailure(IReflectedThing::CallFailureType detail) {
    return ErrorReturn<Variant>(ErrorCode(ErrorCode::CALL_FAILURE, detail));
}

// Reads slot `slot` as a D into `out`; false when it does not convert.
template <class D>
KV_ALWAYS_INLINE inline bool readArg(const Variant& v, D& out) {
    if constexpr (object_detail::isArithmetic<D>) {
        // The usual case of a number parameter, read as Variant::get reads it.
        if (const int64_t* i = std::get_if<int64_t>(&v.getStorage())) {
            out = object_detail::fromInt64<D>(*i);
            return true;
        }
    }
    ErrorReturn<D> r = v.template get<D>();
    if (!r.code.succeeded())
        return false;
    out = std::move(r.value);
    return true;
}

// Reads slot `slot` of `args` as a D into `out`: straight from its plain word
// when the values are held plain (converted exactly as Variant::get converts
// that alternative), else from its Variant.
template <class D>
KV_ALWAYS_INLINE inline bool readArgAt(SavedArguments& args, size_t slot, D& out) {
    if constexpr (object_detail::isArithmetic<D>) {
        switch (args.plainType(slot)) {
            case Variant::VT_INT64:
                out = object_detail::fromInt64<D>(args.plainInt(slot));
                return true;
            case Variant::VT_FLOAT:
                out = object_detail::fromDouble<D>(args.plainDouble(slot));
                return true;
            case Variant::VT_BOOL:
                out = static_cast<D>(args.plainBool(slot) ? 1 : 0);
                return true;
            default:
                break;
        }
    } else if constexpr (object_detail::IsHandle<D>::value) {
        if (args.plainType(slot) == Variant::VT_HANDLE) {
            ErrorReturn<D> r = GetFromVariant<D>()(args.plainHandle(slot));
            if (!r.code.succeeded())
                return false;
            out = r.value;
            return true;
        }
    }
    return readArg(args[slot], out);
}

// What a typed text must spell for a D parameter, for the report.
template <class D>
constexpr const char* typedTextWanted() {
    if constexpr (std::is_same_v<D, bool>)
        return "true, false or a number";
    else
        return "a number";
}

// A text typed by a person (the list is marked with setTypedText) given for
// a number, bool or enumeration parameter: read as the value it spells, then
// converted exactly as Variant::get converts such a value. Text that spells
// nothing the parameter takes is reported. Out of line: reached only once
// the usual reading has failed.
template <class D>
KV_NOINLINE bool readTypedText(const Variant& v, size_t parameter, D& out) {
    const String* text = std::get_if<String>(&v.getStorage());
    if (!text)
        return false;
    ErrorReturn<Variant> value = TypedText::readValue(*text);
    if (value.code.succeeded()) {
        ErrorReturn<D> r = value.value.template get<D>();
        if (r.code.succeeded()) {
            out = r.value;
            return true;
        }
    }
    TypedText::reportUnreadable(*text, parameter, typedTextWanted<D>());
    return false;
}

// Reads slot `slot` of `args` for declared parameter `parameter` (1 for the
// first) as a D into `out`: as readArgAt reads it, and failing that, from a
// typed text.
template <class D>
KV_ALWAYS_INLINE inline bool readParamAt(SavedArguments& args, size_t slot, size_t parameter, D& out) {
    if (readArgAt(args, slot, out)) [[likely]]
        return true;
    if constexpr (object_detail::isArithmetic<D> || std::is_enum_v<D>) {
        if (args.isTypedText()) [[unlikely]]
            return readTypedText(args[slot], parameter, out);
    }
    return false;
}

// The plain type in which a call's value reaches parameter P fastest: the
// form in which a value of P's own type travels. 0 for parameters that have
// none (anything but numbers and bools, and non-const references, which get
// a copy of their own).
template <class P>
constexpr uint64_t fastPlainType() {
    using D = std::remove_cvref_t<P>;
    if constexpr (std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>)
        return 0;
    else if constexpr (std::is_same_v<D, bool>)
        return Variant::VT_BOOL;
    else if constexpr (std::is_integral_v<D> && object_detail::isArithmetic<D>)
        return Variant::VT_INT64;
    else if constexpr (std::is_floating_point_v<D>)
        return Variant::VT_FLOAT;
    else
        return 0;
}

// The SavedArguments::plainSignature of a call whose receiver is a handle and
// whose every value has its parameter's fast plain type; 0 when M has no
// such call (a parameter without a fast type, or no values at all).
template <class Tr, size_t... I>
constexpr uint64_t fastSignature(std::index_sequence<I...>) {
    using Args = typename Tr::Args;
    constexpr size_t offset = Tr::isMember ? 1 : 0;
    uint64_t word = Tr::isMember ? uint64_t(Variant::VT_HANDLE) : 0;
    bool every = Tr::paramCount > 0;
    ((every = every && fastPlainType<std::tuple_element_t<I, Args>>() != 0,
      word |= fastPlainType<std::tuple_element_t<I, Args>>() << (8 * (I + offset))),
     ...);
    return every ? word : 0;
}

// Slot `slot` of a list whose plainSignature matched fastSignature, read as
// a D exactly as Variant::get<D> reads that alternative.
template <class D>
KV_ALWAYS_INLINE inline D fastPlainValue(const SavedArguments& args, size_t slot) {
    if constexpr (std::is_same_v<D, bool>)
        return args.plainBool(slot);
    else if constexpr (std::is_integral_v<D>)
        return object_detail::fromInt64<D>(args.plainInt(slot));
    else
        return object_detail::fromDouble<D>(args.plainDouble(slot));
}

// The member's (or function's) result as the call's result.
template <class R, class Call>
KV_ALWAYS_INLINE inline ErrorReturn<Variant> makeResult(Call&& call) {
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_void_v<R>) {
        call();
        return ErrorReturn<Variant>(ErrorCode());
    } else if constexpr (std::is_same_v<D, ErrorReturn<Variant>>) {
        return call();
    } else if constexpr (std::is_same_v<D, ErrorReturn<void>>) {
        return ErrorReturn<Variant>(ErrorCode(call().code));
    } else if constexpr (IsErrorReturn<D>::value) {
        // The callee's own code, success or not, with its value converted.
        D r = call();
        ErrorReturn<Variant> out(r.code);
        out.value.set(r.value);
        return out;
    } else if constexpr (std::is_same_v<D, ErrorCode>) {
        return ErrorReturn<Variant>(ErrorCode(call()));
    } else {
        // Built in place: no Variant copied on the way out.
        return ErrorReturn<Variant>(std::in_place, ErrorCode(), call());
    }
}

}  // namespace object_detail

// The invoker and factory templates of the reflection layer.
//
// Every reflected class befriends this structure, so its templates may build
// objects with private constructors. The generated record tables (see
// DoxyElement.h) take member pointers inside ARInvokers2 and hand them to
// invoker_or_null.
struct ARInvokers {
    // An invoker: takes a call's arguments, answers its result.
    typedef ErrorReturn<Variant> (*function_invoker_type)(SavedArguments& args);
    // A class factory: builds one object in a block from the allocator,
    // charged to the category, registers it and answers its handle.
    typedef Handle<Object> (*constructor_invoker_type)(IAllocator& allocator, AllocationCategory& category);

    // ---- invokers ----------------------------------------------------------

    // The arguments a call of M takes: its parameters, plus the receiver of
    // a member function. Generated tables may static_assert it against the
    // documented paramCount.
    template <auto M>
    static constexpr size_t param_count() {
        return object_detail::FnTraits<decltype(M)>::paramCount;
    }

    // True when M gets an invoker: a free, static or member function (of a
    // class derived from Object) whose parameter and result types all convert.
    template <auto M>
    static constexpr bool is_invocable() {
        using Tr = object_detail::FnTraits<decltype(M)>;
        if constexpr (!Tr::supported) {
            return false;
        } else {
            if constexpr (Tr::isMember) {
                if constexpr (!std::is_base_of_v<Object, typename Tr::Class>)
                    return false;
            }
            return object_detail::AllParamsConvertible<typename Tr::Args>::value &&
                   object_detail::resultConvertible<typename Tr::Result>();
        }
    }

    // The invoker of M, or null when M's types do not convert.
    template <auto M>
    static constexpr function_invoker_type invoker_or_null() {
        if constexpr (is_invocable<M>())
            return &function_invoker<M>;
        else
            return nullptr;
    }

    // The invoker of M. The checks, in order, the first failure ending the
    // call before anything of M runs:
    //  1. the argument count equals param_count<M>() (WRONG_ARGUMENT_COUNT);
    //  member functions only:
    //  2. slot 0 holds a handle (THIS_POINTER_ARG_NOT_A_HANDLE);
    //  3. it resolves to a live object of M's class or a class derived from it
    //     (BAD_THIS_POINTER);
    //  then:
    //  4. each argument converts to its parameter's type, a handle argument
    //     naming a live object of another class included (WRONG_ARGUMENT_TYPE);
    //     in a list marked as typed text, a text given for a number, bool or
    //     enumeration parameter converts as the value it spells (TypedText).
    // M runs on the resolved object (virtual members dispatch to the most
    // derived override); non-const reference parameters receive the invoker's
    // own copy. Exceptions from M pass through.
    template <auto M>
    static ErrorReturn<Variant> function_invoker(SavedArguments& args) {
        static_assert(is_invocable<M>(), "function_invoker: use invoker_or_null for unconvertible signatures");
        using Tr = object_detail::FnTraits<decltype(M)>;
        if constexpr (Tr::paramCount > maxCallArgs) {
            // No call can bring that many arguments.
            return object_detail::callFailure(IReflectedThing::WRONG_ARGUMENT_COUNT);
        } else {
            constexpr auto indices = std::make_index_sequence<std::tuple_size_v<typename Tr::Args>>();
            constexpr uint64_t fast = object_detail::fastSignature<Tr>(indices);
            if constexpr (fast != 0) {
                // Numbers and bools of the parameters' own kinds, and a
                // handle for the receiver: nothing but the receiver can fail.
                // A plain signature has one non-zero byte per value, so a
                // match also means the count is right.
                if (args.plainSignature() == fast) [[likely]]
                    return invokeFast<M>(args, indices);
            }
            return invokeChecked<M>(args);
        }
    }

    // ---- class factories ---------------------------------------------------

    // Builds a default T in a block from `allocator` charged to `category`,
    // then registers it, so the object has no id while its constructor runs.
    // Out of memory is a critical report; a constructor that throws gives
    // its block back and the exception passes on.
    template <class T>
    static Handle<Object> constructor_invoker(IAllocator& allocator, AllocationCategory& category) {
        static_assert(std::is_base_of_v<Object, T>, "only engine objects have factories");
        static_assert(!std::is_abstract_v<T>, "an abstract class has no factory");
        return createRegisteredObject(allocator, category, sizeof(T), alignof(T), &build<T>);
    }

    template <class T>
    static constexpr constructor_invoker_type constructor_invoker_factory() {
        return &constructor_invoker<T>;
    }

    // The invoker of a constructible class's record: ignores its arguments and
    // builds one default T through T's record, under the default allocator
    // and defaultAllocationCategory. Answers the handle as VT_HANDLE.
    template <class T>
    static ErrorReturn<Variant> class_invoker(SavedArguments& /*args*/) {
        Handle<Object> h = T::staticType->construct_a(DefaultAllocator(), defaultAllocationCategory);
        return ErrorReturn<Variant>(Variant(h), ErrorCode::SUCCESS);
    }

    template <class T>
    static constexpr function_invoker_type class_invoker_factory() {
        return &class_invoker<T>;
    }

private:
    // Every call that the fast signature does not describe: the checks in
    // their order, each argument read from its plain word or its Variant.
    // Out of line, so the fast path keeps a small frame.
    template <auto M>
    KV_NOINLINE static ErrorReturn<Variant> invokeChecked(SavedArguments& args) {
        using Tr = object_detail::FnTraits<decltype(M)>;
        constexpr size_t offset = Tr::isMember ? 1 : 0;
        constexpr auto indices = std::make_index_sequence<std::tuple_size_v<typename Tr::Args>>();
        if (args.getArgCount() != Tr::paramCount)
            return object_detail::callFailure(IReflectedThing::WRONG_ARGUMENT_COUNT);
        typename Tr::Class* receiver = nullptr;
        if constexpr (Tr::isMember) {
            using C = typename Tr::Class;
            Handle<Object> h;
            if (args.plainType(0) == Variant::VT_HANDLE) {
                h = args.plainHandle(0);
            } else {
                if (args[0].getType() != Variant::VT_HANDLE)
                    return object_detail::callFailure(IReflectedThing::THIS_POINTER_ARG_NOT_A_HANDLE);
                h = *std::get_if<Handle<Object>>(&args[0].getStorage());
            }
            // The handle's id, resolved once and class-checked (by the
            // class the table keeps beside the object): an id that names
            // nothing, or an object that is not a C, is refused.
            receiver = ObjectMap().lookup(unchecked_handle_cast<C>(h));
            if (!receiver)
                return object_detail::callFailure(IReflectedThing::BAD_THIS_POINTER);
        }
        return invokeWith<M, offset>(args, receiver, indices);
    }

    // As object_detail::buildObject, here so that classes that let ARInvokers build
    // them may keep their constructors private.
    template <class T>
    KV_OBJECT_BUILDER static Object* build(void* block) {
        return new (block) T();
    }

    template <auto M, size_t... I>
    KV_ALWAYS_INLINE static ErrorReturn<Variant> invokeFast(SavedArguments& args, std::index_sequence<I...>) {
        using Tr = object_detail::FnTraits<decltype(M)>;
        using Args = typename Tr::Args;
        constexpr size_t offset = Tr::isMember ? 1 : 0;
        typename Tr::Class* receiver = nullptr;
        if constexpr (Tr::isMember) {
            receiver = ObjectMap().lookup(unchecked_handle_cast<typename Tr::Class>(args.plainHandle(0)));
            if (!receiver)
                return object_detail::callFailure(IReflectedThing::BAD_THIS_POINTER);
        }
        return object_detail::makeResult<typename Tr::Result>([&]() -> decltype(auto) {
            if constexpr (Tr::isMember)
                return (receiver->*M)(object_detail::fastPlainValue<std::remove_cvref_t<std::tuple_element_t<I, Args>>>(
                    args, I + offset)...);
            else
                return M(object_detail::fastPlainValue<std::remove_cvref_t<std::tuple_element_t<I, Args>>>(
                    args, I + offset)...);
        });
    }

    template <auto M, size_t Offset, class C, size_t... I>
    KV_ALWAYS_INLINE static ErrorReturn<Variant> invokeWith(SavedArguments& args, C* receiver,
                                                            std::index_sequence<I...>) {
        using Tr = object_detail::FnTraits<decltype(M)>;
        using Args = typename Tr::Args;
        std::tuple<std::remove_cvref_t<std::tuple_element_t<I, Args>>...> values;
        // Left to right; the first argument that does not convert stops.
        bool converted = (object_detail::readParamAt(args, I + Offset, I + 1, std::get<I>(values)) && ...);
        if (!converted)
            return object_detail::callFailure(IReflectedThing::WRONG_ARGUMENT_TYPE);
        return object_detail::makeResult<typename Tr::Result>([&]() -> decltype(auto) {
            if constexpr (Tr::isMember)
                return (receiver->*M)(std::forward<std::tuple_element_t<I, Args>>(std::get<I>(values))...);
            else
                return M(std::forward<std::tuple_element_t<I, Args>>(std::get<I>(values))...);
        });
    }
};
