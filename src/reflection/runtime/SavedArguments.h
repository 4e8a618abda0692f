#pragma once

#include "reflection/runtime/Variant.h"

#include <cstddef>
#include <new>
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
class SavedArguments {
public:
    // argCount values in use; all five slots start as VT_INVALID.
    explicit SavedArguments(size_t argCount = 0) : argCount(argCount), built(0) {
        if (argCount > maxCallArgs) [[unlikely]]
            reportTooMany(argCount);
        const size_t used = argCount < maxCallArgs ? argCount : maxCallArgs;
        for (; built < used; ++built)
            new (slot(built)) Variant();
    }
    // Exactly these values, each formed in its slot as a Variant of it: what
    // a call made with them packs. The other slots stay unbuilt (VT_INVALID).
    template <class... T>
    explicit SavedArguments(std::in_place_t, const T&... values) : argCount(sizeof...(T)), built(sizeof...(T)) {
        static_assert(sizeof...(T) <= maxCallArgs, "a call carries at most five values");
        size_t i = 0;
        ((new (slot(i++)) Variant(values)), ...);
    }
    SavedArguments(const SavedArguments& rhs) : argCount(rhs.argCount), built(0) {
        for (; built < rhs.built; ++built)
            new (slot(built)) Variant(*rhs.slot(built));
    }
    SavedArguments& operator=(const SavedArguments& rhs) {
        if (this == &rhs)
            return *this;
        argCount = rhs.argCount;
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
        for (size_t i = 0; i < built; ++i)
            slot(i)->~Variant();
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

private:
    static void reportTooMany(size_t count);
    static Variant& outOfRange(size_t index);
    // A slot not constructed yet: constructed now (with those before it), or
    // the scratch value past the slots.
    Variant& unbuilt(size_t index);
    // Reading a slot nobody wrote: VT_INVALID, without constructing it.
    const Variant& unbuilt(size_t index) const;

    Variant* slot(size_t i) noexcept { return std::launder(reinterpret_cast<Variant*>(storage) + i); }
    const Variant* slot(size_t i) const noexcept { return std::launder(reinterpret_cast<const Variant*>(storage) + i); }

    size_t argCount;
    size_t built;  // slots [0, built) are constructed
    alignas(Variant) unsigned char storage[maxCallArgs * sizeof(Variant)];
};
