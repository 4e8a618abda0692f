#pragma once

#include "core/memory/Allocators.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/SavedArguments.h"

#include <atomic>
#include <cstdint>

// A callable reflected thing bound to leading arguments: calling it calls the
// bound function with the bound arguments first and the call's own behind
// them. Object::bind makes one of a member and the object's handle; the
// engine keeps them as updaters, message handlers and recorded calls.
//
// Reference-counted: made only by construct(), which answers the first
// ReflectorPtr; freed (through its allocation header) when the last one goes.
// It holds the bound object's handle, not the object, so it keeps nothing
// alive: once the object is cremated, calls fail with BAD_THIS_POINTER.
//
// Everything but the call is handed on to the bound function or answered
// with nothing. A null function (binding an unknown name) is accepted: calls
// answer NOT_CALLABLE and the text forms read "<null>".
class PartialFunctionApplication : public IReflectedThing {
public:
    // The one way to make one. Refuses (null, with an error in the log) more
    // than maxCallArgs bound arguments.
    static ReflectorPtr construct(ReflectorPtr fn, const SavedArguments& args);

    template <class T1>
    static ReflectorPtr construct(ReflectorPtr fn, T1 a1) {
        SavedArguments args(1);
        args[0].set(a1);
        return construct(fn, args);
    }
    template <class T1, class T2>
    static ReflectorPtr construct(ReflectorPtr fn, T1 a1, T2 a2) {
        SavedArguments args(2);
        args[0].set(a1);
        args[1].set(a2);
        return construct(fn, args);
    }
    template <class T1, class T2, class T3>
    static ReflectorPtr construct(ReflectorPtr fn, T1 a1, T2 a2, T3 a3) {
        SavedArguments args(3);
        args[0].set(a1);
        args[1].set(a2);
        args[2].set(a3);
        return construct(fn, args);
    }
    template <class T1, class T2, class T3, class T4>
    static ReflectorPtr construct(ReflectorPtr fn, T1 a1, T2 a2, T3 a3, T4 a4) {
        SavedArguments args(4);
        args[0].set(a1);
        args[1].set(a2);
        args[2].set(a3);
        args[3].set(a4);
        return construct(fn, args);
    }

    // ---- IReflectedThing -----------------------------------------------------

    // "<Partial application of " + fn's text + ">".
    String toString() const override;
    String getName() const override;
    // "<Partial application of " + fn's qualified name + ">".
    String getQualifiedName() const override;
    Kind getKind() const override;
    IReflectionProvider* getReflectionProvider() const override { return nullptr; }
    ReflectorPtr getEnclosingScope() const override;
    String getDefinitionLocation() const override;
    ReflectorPtr getMember(const String&) const override { return ReflectorPtr(); }
    MemberList getMemberList() const override { return MemberList(); }
    PropertyList getPropertyList() const override { return PropertyList(); }
    ErrorReturn<PropertyDesc> getProperty(const String& name) const override;
    ~PartialFunctionApplication() override;
    ReflectorPtr getOverriddenThing() const override;
    // fn's count less the bound arguments (0 when that would be negative).
    size_t getArgCount() const override;
    TypeDescription getReturnType() const override;
    TypeDescription getArgType(size_t arg) const override;
    // fn called with the bound arguments followed by the call's own. More
    // than maxCallArgs together is refused with CALL_FAILURE /
    // WRONG_ARGUMENT_COUNT before anything is called.
    ErrorReturn<Variant> do_call(SavedArguments& args) const override;
    Handle<Object> construct_a(IAllocator&, AllocationCategory&) const override { return Handle<Object>(); }
    bool isSubclassOf(const ReflectorPtr&) const override { return false; }

    // The bound function and arguments, as given.
    const ReflectorPtr& getFunction() const { return fn; }
    const SavedArguments& getBoundArguments() const { return args; }

    // The allocation category of every partial application.
    static AllocationCategory& allocationCategory();

private:
    PartialFunctionApplication(const ReflectorPtr& fn, const SavedArguments& args);
    PartialFunctionApplication(const PartialFunctionApplication&) = delete;
    PartialFunctionApplication& operator=(const PartialFunctionApplication&) = delete;

    void acquireRef() const override;
    // At zero: destroys itself and gives its block back.
    void releaseRef() const override;

    ReflectorPtr fn;
    SavedArguments args;
    mutable std::atomic<int32_t> refCount;
};
