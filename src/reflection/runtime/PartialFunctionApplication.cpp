/*
 * Binds a reflected function to leading argument values, and is itself a reference-counted
 * reflected thing. construct checks the bound count, places the object in a block from the default
 * allocator and hands it to a ReflectorPtr, which takes the first reference. releaseRef destroys
 * and frees it at zero. The descriptive queries forward to the bound function. do_call puts the
 * bound values in front of the call's own before calling the function.
 */
#include "reflection/runtime/PartialFunctionApplication.h"

#include "core/base/Assertions.h"
#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"

#include <new>
#include <string>

namespace {

// Shared by every partial application, so their memory is accounted under one category.
AllocationCategory partialApplicationCategory;

const char* const nullText = "<null>";

// Example: inner "move" gives "<Partial application of move>".
String wrapped(const String& inner) {
    std::string text = "<Partial application of ";
    text.append(inner.begin(), inner.end());
    text += '>';
    return String::copyFrom(text);
}

}  // namespace

AllocationCategory& PartialFunctionApplication::allocationCategory() {
    return partialApplicationCategory;
}

ReflectorPtr PartialFunctionApplication::construct(ReflectorPtr fn, const SavedArguments& args) {
    // A larger bound count could never be called, because do_call rejects any bound count above
    // maxCallArgs.
    KV_CHECK_LOG(args.getArgCount() <= maxCallArgs, Logger_::I_ERROR, ReflectorPtr(),
                 "Cannot bind %u arguments: a call carries at most %u", args.getArgCount(), maxCallArgs);
    void* block = ballocate(DefaultAllocator(), partialApplicationCategory, sizeof(PartialFunctionApplication), 1);
    if (!block)
        KV_FATAL("Out of memory while binding a function");
    // refCount starts at 0; the ReflectorPtr made next takes the first reference.
    PartialFunctionApplication* pfa = new (block) PartialFunctionApplication(fn, args);
    return ReflectorPtr(pfa);
}

PartialFunctionApplication::PartialFunctionApplication(const ReflectorPtr& fn_, const SavedArguments& args_)
    : fn(fn_), args(args_), refCount(0) {}

PartialFunctionApplication::~PartialFunctionApplication() = default;

void PartialFunctionApplication::acquireRef() const {
    refCount.fetch_add(1, std::memory_order_relaxed);
}

void PartialFunctionApplication::releaseRef() const {
    // Only the release that takes the count from 1 to 0 frees the object. acq_rel makes writes
    // done through other references visible before destruction.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The destructor runs first, so fn and args give back their references before the block is
    // returned.
    PartialFunctionApplication* self = const_cast<PartialFunctionApplication*>(this);
    self->~PartialFunctionApplication();
    deallocate(self);
}

String PartialFunctionApplication::toString() const {
    return wrapped(fn ? fn->toString() : String::fromStaticCString(nullText));
}

String PartialFunctionApplication::getName() const {
    return fn ? fn->getName() : String::fromStaticCString(nullText);
}

String PartialFunctionApplication::getQualifiedName() const {
    return wrapped(fn ? fn->getQualifiedName() : String::fromStaticCString(nullText));
}

IReflectedThing::Kind PartialFunctionApplication::getKind() const {
    // A null function still reports FUNCTION, so callers see a function kind and its calls answer
    // NOT_CALLABLE.
    return fn ? fn->getKind() : FUNCTION;
}

ReflectorPtr PartialFunctionApplication::getEnclosingScope() const {
    return fn ? fn->getEnclosingScope() : ReflectorPtr();
}

String PartialFunctionApplication::getDefinitionLocation() const {
    return fn ? fn->getDefinitionLocation() : String();
}

ErrorReturn<PropertyDesc> PartialFunctionApplication::getProperty(const String&) const {
    return ErrorReturn<PropertyDesc>(PropertyDesc(), ErrorCode::NO_SUCH_PROPERTY);
}

ReflectorPtr PartialFunctionApplication::getOverriddenThing() const {
    return fn ? fn->getOverriddenThing() : ReflectorPtr();
}

size_t PartialFunctionApplication::getArgCount() const {
    if (!fn)
        return 0;
    size_t total = fn->getArgCount();
    size_t bound = args.getArgCount();
    // Example: fn taking 3 with 1 bound gives 2; fn taking 2 with 3 bound gives 0 rather than
    // wrapping.
    return total > bound ? total - bound : 0;
}

IReflectedThing::TypeDescription PartialFunctionApplication::getReturnType() const {
    return fn ? fn->getReturnType() : nullptr;
}

IReflectedThing::TypeDescription PartialFunctionApplication::getArgType(size_t arg) const {
    // Indices are shifted past the bound values: with 1 bound, argument 0 here is fn's argument 1.
    return fn ? fn->getArgType(arg + args.getArgCount()) : nullptr;
}

ErrorReturn<Variant> PartialFunctionApplication::do_call(SavedArguments& callArgs) const {
    if (!fn)
        return ErrorReturn<Variant>(ErrorCode(ErrorCode::NOT_CALLABLE));
    size_t bound = args.getArgCount();
    size_t given = callArgs.getArgCount();
    // Both counts are checked on their own first, so the sum cannot wrap.
    if (bound > maxCallArgs || given > maxCallArgs || bound + given > maxCallArgs)
        return ErrorReturn<Variant>(ErrorCode(ErrorCode::CALL_FAILURE, WRONG_ARGUMENT_COUNT));
    // Example: a bound handle plus two call values fill slots 0, 1 and 2 of a 3-value list.
    SavedArguments combined(bound + given);
    // Typed text stays typed text behind the bound values.
    combined.setTypedText(callArgs.isTypedText());
    for (size_t i = 0; i < bound; ++i)
        combined[i] = args[i];
    for (size_t i = 0; i < given; ++i)
        combined[bound + i] = callArgs[i];
    // fn's result or error is returned unchanged.
    return fn->do_call(combined);
}
