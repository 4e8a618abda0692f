#pragma once

#include "reflection/runtime/Variant.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

// The most values one reflected call carries, the receiver of a member
// function included.
inline constexpr size_t maxCallArgs = 5;

// The arguments of one reflected call: a count and five Variant slots. For a
// member function slot 0 is the receiver's handle and the declared parameters
// follow; otherwise the parameters start at slot 0. Slots at and beyond the
// count hold VT_INVALID unless a producer wrote them.
//
// A fixed record that lives on the caller's stack: nothing is allocated per
// call. Only the slots a call uses are constructed and destroyed: the count's
// slots at once, any other slot the first time it is written. Producers
// refuse calls with more than maxCallArgs values before they pack them
// (fits()); a SavedArguments asked for more anyway reports it, and its slot
// access never reaches past the five slots.
//
// A list may be marked as text typed by a person (setTypedText): the console
// marks the arguments of a command line so, and an invoker then reads a text
// value given for a number or bool parameter as the value it spells
// (TypedText). Scripts and messages never mark theirs: for them a text stays
// a text, and it does not convert to a number.
class SavedArguments {
public:
    // argCount values in use; all five slots start as VT_INVALID.
    explicit SavedArguments(size_t argCount = 0) : argCount(argCount), built(0), plainTypeWord(kNotPlain) {
        if (argCount > maxCallArgs) [[unlikely]]
            reportTooMany(argCount);
        const size_t used = argCount < maxCallArgs ? argCount : maxCallArgs;
        for (; built < used; ++built)
            new (slot(built)) Variant();
    }
    // Exactly these values, as a Variant of each would hold them: what a call
    // made with them packs. The other slots stay unbuilt (VT_INVALID).
    //
    // When every value is a number, a bool or a handle, the values are kept
    // as plain words (see plainType) and no Variant is formed: an invoker
    // reads them straight from there. Any other reader sees no difference:
    // the first access to a slot forms every value's Variant, exactly as it
    // would have been formed here.
    template <class... T>
    explicit SavedArguments(std::in_place_t, const T&... values) : argCount(sizeof...(T)) {
        static_assert(sizeof...(T) <= maxCallArgs, "a call carries at most five values");
        size_t i = 0;
        if constexpr (((plainForm<T>() != Variant::VT_INVALID) && ...)) {
            built = 0;
            plainTypeWord = 0;
            ((putPlain(i++, values)), ...);
        } else {
            built = sizeof...(T);
            plainTypeWord = kNotPlain;
            ((new (slot(i++)) Variant(values)), ...);
        }
    }
    SavedArguments(const SavedArguments& rhs) : argCount(rhs.argCount), built(0), plainTypeWord(rhs.plainTypeWord) {
        if (isPlain()) {
            for (size_t i = 0; i < argCount; ++i)
                plainWords[i] = rhs.plainWords[i];
            return;
        }
        for (; built < rhs.built; ++built)
            new (slot(built)) Variant(*rhs.slot(built));
    }
    SavedArguments& operator=(const SavedArguments& rhs) {
        if (this == &rhs)
            return *this;
        formVariants();
        rhs.formVariants();
        argCount = rhs.argCount;
        plainTypeWord = rhs.plainTypeWord;  // both formed: only the typed-text mark differs
        size_t i = 0;
        for (; i < built && i < rhs.built; ++i)
            *slot(i) = *rhs.slot(i);
        for (; i < rhs.built; ++i, ++built)
            new (slot(i)) Variant(*rhs.slot(i));
        // Slots beyond the source's go back to VT_INVALID.
        for (; i < built; ++i)
            slot(i)->unset();
        return *this;
    }
    ~SavedArguments() {
        if (built)
            destroySlots();
    }

    // True when a call of `count` values can be packed.
    static constexpr bool fits(size_t count) noexcept { return count <= maxCallArgs; }

    // The slot at `index`, which must be below maxCallArgs. An index past the
    // slots is reported and answers a scratch VT_INVALID value that belongs to
    // no slot, so a faulty caller can neither read nor overwrite memory.
    Variant& operator[](size_t index) {
        if (index < maxCallArgs && index < built) [[likely]]
            return *slot(index);
        return unbuilt(index);
    }
    const Variant& operator[](size_t index) const {
        if (index < maxCallArgs && index < built) [[likely]]
            return *slot(index);
        return unbuilt(index);
    }

    size_t getArgCount() const noexcept { return argCount; }
    // More values were asked for than the slots hold: no callee may accept it.
    bool isOverfull() const noexcept { return argCount > maxCallArgs; }

    // True when the values are text typed by a person (see above); false
    // unless a producer marked them. Copies keep the mark. Marking forms the
    // values' Variants (the mark lives in the signature word, where no plain
    // signature can match it).
    bool isTypedText() const noexcept { return plainTypeWord == kTypedText; }
    void setTypedText(bool typed) {
        formVariants();
        plainTypeWord = typed ? kTypedText : kNotPlain;
    }

    // ---- plain words, for invokers --------------------------------------------
    // While the values are held as plain words: the type of slot `index`'s
    // value (VT_INT64, VT_BOOL, VT_FLOAT or VT_HANDLE, what its Variant would
    // hold). VT_INVALID once the Variants are formed, and for a slot beyond
    // the count; read the slot itself then.
    Variant::ValueType plainType(size_t index) const noexcept {
        return isPlain() && index < argCount ? static_cast<Variant::ValueType>((plainTypeWord >> (8 * index)) & 0xFF)
                                             : Variant::VT_INVALID;
    }
    // Every value's plainType at once, slot i in byte i (bytes beyond the
    // count 0); all bits set once the Variants are formed (all but the
    // lowest for typed text). An invoker compares it with the types it reads
    // fastest.
    uint64_t plainSignature() const noexcept { return plainTypeWord; }
    // The value of a slot whose plainType is the one named.
    int64_t plainInt(size_t index) const noexcept { return static_cast<int64_t>(plainWords[index]); }
    bool plainBool(size_t index) const noexcept { return plainWords[index] != 0; }
    double plainDouble(size_t index) const noexcept { return std::bit_cast<double>(plainWords[index]); }
    uint32_t plainHandleId(size_t index) const noexcept { return static_cast<uint32_t>(plainWords[index]); }
    Handle<Object> plainHandle(size_t index) const noexcept {
        return Handle<Object>(static_cast<uint32_t>(plainWords[index]));
    }

private:
    // The type a value of T is held as in plain form; VT_INVALID when T is
    // always formed as a Variant.
    template <class T>
    static constexpr Variant::ValueType plainForm() {
        if constexpr (std::is_same_v<T, Variant>) {
            return Variant::VT_INVALID;
        } else {
            using Stored = std::remove_cvref_t<decltype(SetToVariant(std::declval<const T&>()))>;
            if constexpr (std::is_same_v<Stored, int64_t>)
                return Variant::VT_INT64;
            else if constexpr (std::is_same_v<Stored, bool>)
                return Variant::VT_BOOL;
            else if constexpr (std::is_same_v<Stored, double>)
                return Variant::VT_FLOAT;
            else if constexpr (std::is_same_v<Stored, Handle<Object>>)
                return Variant::VT_HANDLE;
            else
                return Variant::VT_INVALID;
        }
    }
    template <class T>
    void putPlain(size_t i, const T& value) noexcept {
        constexpr Variant::ValueType type = plainForm<T>();
        plainTypeWord |= uint64_t(type) << (8 * i);
        if constexpr (type == Variant::VT_INT64)
            plainWords[i] = static_cast<uint64_t>(SetToVariant(value));
        else if constexpr (type == Variant::VT_BOOL)
            plainWords[i] = SetToVariant(value) ? 1 : 0;
        else if constexpr (type == Variant::VT_FLOAT)
            plainWords[i] = std::bit_cast<uint64_t>(SetToVariant(value));
        else
            plainWords[i] = value.getId();
    }
    // Leaves the plain form: every value's Variant formed in its slot.
    void formVariants() const {
        if (isPlain()) [[unlikely]]
            formVariantsNow();
    }
    void formVariantsNow() const;
    void destroySlots() noexcept;

    static void reportTooMany(size_t count);
    static Variant& outOfRange(size_t index);
    // A slot not constructed yet: constructed now (with those before it), or
    // the scratch value past the slots.
    Variant& unbuilt(size_t index);
    // Reading a slot nobody wrote: VT_INVALID, without constructing it.
    const Variant& unbuilt(size_t index) const;

    // The signature word once the Variants are formed, unmarked and marked
    // as typed text. A plain signature uses the low five bytes only, so it
    // is below both.
    static constexpr uint64_t kNotPlain = ~uint64_t(0);
    static constexpr uint64_t kTypedText = ~uint64_t(0) - 1;
    bool isPlain() const noexcept { return plainTypeWord < kTypedText; }

    Variant* slot(size_t i) const noexcept { return std::launder(reinterpret_cast<Variant*>(storage) + i); }

    size_t argCount;
    // Slots [0, built) are constructed. Forming the Variants of plain words
    // changes no value, so a const reader may do it.
    mutable size_t built;
    // While the values are in plainWords (no slot built): plainType of slot i
    // in byte i. kNotPlain or kTypedText otherwise, so that the word is the
    // signature an invoker compares in either form.
    mutable uint64_t plainTypeWord;
    uint64_t plainWords[maxCallArgs];
    alignas(Variant) mutable unsigned char storage[maxCallArgs * sizeof(Variant)];
};
