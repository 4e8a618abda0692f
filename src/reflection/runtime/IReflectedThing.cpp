/*
 * Holds the out-of-line parts of IReflectedThing: the argument-less call, construct through the
 * default allocator, and the name tables for Kind and CallFailureType values.
 */
#include "reflection/runtime/IReflectedThing.h"

#include "core/memory/Allocators.h"

// Stops the build if the class's slot count and the global one diverge.
static_assert(IReflectedThing::maxCallArgs == ::maxCallArgs, "one slot count for every call");

ErrorReturn<Variant> IReflectedThing::call() const {
    // With zero arguments this form calls do_call directly rather than through invoke, so the
    // plain invoker shortcut is not taken here.
    SavedArguments args(0);
    return do_call(args);
}

Handle<Object> IReflectedThing::construct(AllocationCategory& category) const {
    return construct_a(DefaultAllocator(), category);
}

const char* IReflectedThing::getKindName(int32_t kind) {
    // Indexed by Kind value, so the aliases STRUCT, TYPEDEF, VARIABLE and PAGE read as CLASS,
    // DEFINE, DIR and ENUM.
    static const char* const names[] = {"CLASS", "DEFINE", "DIR",      "ENUM",     "ENUMVALUE",
                                        "FILE",  "FRIEND", "FUNCTION", "NAMESPACE"};
    // A negative value or one past the table, such as 9, gives the invalid-value text.
    if (kind >= 0 && kind < static_cast<int32_t>(sizeof(names) / sizeof(names[0])))
        return names[kind];
    return "<invalid enum value>";
}

const char* IReflectedThing::getCallFailureName(int32_t failure) {
    static const char* const names[] = {"THIS_POINTER_ARG_NOT_A_HANDLE", "BAD_THIS_POINTER", "WRONG_ARGUMENT_TYPE",
                                        "WRONG_ARGUMENT_COUNT"};
    if (failure >= 0 && failure < static_cast<int32_t>(sizeof(names) / sizeof(names[0])))
        return names[failure];
    return "<invalid enum value>";
}
