#pragma once

#include "reflection/runtime/Variant.h"

#include <cstddef>

// The most values one reflected call carries, the receiver of a member
// function included.
inline constexpr size_t maxCallArgs = 5;

// The arguments of one reflected call: a count and five Variant slots. For a
// member function slot 0 is the receiver's handle and the declared parameters
// follow; otherwise the parameters start at slot 0. Slots at and beyond the
// count hold VT_INVALID unless a producer wrote them.
//
// A fixed record that lives on the caller's stack: nothing is allocated per
// call. Producers refuse calls with more than maxCallArgs values before they
// pack them (fits()); a SavedArguments asked for more anyway reports it, and
// its slot access never reaches past the five slots.
class SavedArguments {
public:
    // argCount values in use; all five slots start as VT_INVALID.
    explicit SavedArguments(size_t argCount = 0) : argCount(argCount) {
        if (argCount > maxCallArgs)
            reportTooMany(argCount);
    }

    // True when a call of `count` values can be packed.
    static constexpr bool fits(size_t count) noexcept { return count <= maxCallArgs; }

    // The slot at `index`, which must be below maxCallArgs. An index past the
    // slots is reported and answers a scratch VT_INVALID value that belongs to
    // no slot, so a faulty caller can neither read nor overwrite memory.
    Variant& operator[](size_t index) {
        if (index < maxCallArgs)
            return args[index];
        return outOfRange(index);
    }
    const Variant& operator[](size_t index) const {
        if (index < maxCallArgs)
            return args[index];
        return outOfRange(index);
    }

    size_t getArgCount() const noexcept { return argCount; }
    // More values were asked for than the slots hold: no callee may accept it.
    bool isOverfull() const noexcept { return argCount > maxCallArgs; }

private:
    static void reportTooMany(size_t count);
    static Variant& outOfRange(size_t index);

    size_t argCount;
    Variant args[maxCallArgs];
};
