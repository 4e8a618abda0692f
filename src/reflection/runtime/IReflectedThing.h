#pragma once

#include "core/base/ErrorCode.h"
#include "core/base/Hints.h"
#include "core/base/IStringizable.h"
#include "core/base/String.h"
#include "core/object/Handle.h"
#include "reflection/runtime/PropertyDesc.h"
#include "reflection/runtime/ReflectorPtr.h"
#include "reflection/runtime/SavedArguments.h"
#include "reflection/runtime/Variant.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class IAllocator;
class IReflectionProvider;
class Object;
struct AllocationCategory;

// Everything the reflection layer can name, inspect, call or construct: the
// records of the reflection database (classes, functions, enumerations,
// enumerators, variables, ...), partial applications, Python callables seen
// from the engine and message kinds. Held only through ReflectorPtr.
//
// Nothing here throws on its own: a call reports failure in the ErrorCode of
// its ErrorReturn<Variant> (NOT_CALLABLE, or CALL_FAILURE with a
// CallFailureType in the detail word), a missing member is a null pointer, a
// missing property NO_SUCH_PROPERTY.
class IReflectedThing : public IStringizable {
public:
    // What a thing is. Four names repeat the values 0 to 3: a struct is a
    // CLASS, a typedef shares its value with a macro, a variable with the
    // source directory.
    enum Kind : int32_t {
        CLASS = 0,
        DEFINE = 1,
        DIR = 2,
        ENUM = 3,
        ENUMVALUE = 4,
        FILE = 5,
        FRIEND = 6,
        FUNCTION = 7,
        NAMESPACE = 8,
        STRUCT = 0,
        TYPEDEF = 1,
        VARIABLE = 2,
        PAGE = 3,
    };

    // The detail word of a CALL_FAILURE.
    enum CallFailureType : int32_t {
        THIS_POINTER_ARG_NOT_A_HANDLE = 0,
        BAD_THIS_POINTER = 1,
        WRONG_ARGUMENT_TYPE = 2,
        WRONG_ARGUMENT_COUNT = 3,
    };

    enum VirtualMode : int32_t {
        NON_VIRTUAL = 0,
        VIRTUAL = 1,
        PURE_VIRTUAL = 2,
    };

    enum ProtectionMode : int32_t {
        PUBLIC = 0,
        PROTECTED = 1,
        PRIVATE = 2,
    };

    typedef std::vector<ReflectorPtr> MemberList;
    typedef std::vector<PropertyDesc> PropertyList;
    // A one-word type description; every implementation answers null.
    typedef const void* TypeDescription;

    // The most arguments one call carries, the receiver of a member included.
    static constexpr size_t maxCallArgs = 5;

    // ---- the interface, in its fixed order -----------------------------------

    String toString() const override = 0;
    virtual String getName() const = 0;
    // The name with its enclosing scopes, joined by "::".
    virtual String getQualifiedName() const = 0;
    virtual Kind getKind() const = 0;
    // The provider that knows this thing; not owned; may be null.
    virtual IReflectionProvider* getReflectionProvider() const = 0;
    virtual ReflectorPtr getEnclosingScope() const = 0;
    virtual String getDefinitionLocation() const = 0;
    // One member by name; null when there is none.
    virtual ReflectorPtr getMember(const String& name) const = 0;
    // All members; the caller owns the copy.
    virtual MemberList getMemberList() const = 0;
    virtual PropertyList getPropertyList() const = 0;
    // One property, or NO_SUCH_PROPERTY with an empty description.
    virtual ErrorReturn<PropertyDesc> getProperty(const String& name) const = 0;
    // An enumerator's value; 0 for everything else.
    virtual uint64_t getEnumValue() const { return 0; }
    ~IReflectedThing() override = default;
    virtual ReflectorPtr getOverriddenThing() const = 0;
    // Arguments a call takes; a non-static member's receiver counts.
    virtual size_t getArgCount() const = 0;
    virtual TypeDescription getReturnType() const = 0;
    virtual TypeDescription getArgType(size_t arg) const = 0;
    // Calls the thing with args[0 .. args.getArgCount()).
    virtual ErrorReturn<Variant> do_call(SavedArguments& args) const = 0;
    // A new object of a class; the invalid handle when the thing cannot
    // construct.
    virtual Handle<Object> construct_a(IAllocator& allocator, AllocationCategory& category) const = 0;
    // True when this thing is that class or derives from it.
    virtual bool isSubclassOf(const ReflectorPtr& possibleSuperclass) const = 0;

    // ---- call forms ------------------------------------------------------------
    // Pack up to four values into a SavedArguments (each through the Variant
    // conversion of its type: signed integers sign-extended, unsigned ones
    // zero-extended, float widened, any handle as a Handle<Object>, a Variant
    // copied) and call do_call. The result is do_call's, unchanged. For a
    // member function the receiver's handle is the first value.

    ErrorReturn<Variant> call() const;
    template <class T1>
    ErrorReturn<Variant> call(T1 a1) const;
    template <class T1, class T2>
    ErrorReturn<Variant> call(T1 a1, T2 a2) const;
    template <class T1, class T2, class T3>
    ErrorReturn<Variant> call(T1 a1, T2 a2, T3 a3) const;
    template <class T1, class T2, class T3, class T4>
    ErrorReturn<Variant> call(T1 a1, T2 a2, T3 a3, T4 a4) const;

    // construct_a with the default allocator and the given category.
    Handle<Object> construct(AllocationCategory& category) const;

    // ---- names of the enumerations declared here -------------------------------
    // The first name of a value ("CLASS", "DEFINE", "DIR", ...), or
    // "<invalid enum value>".
    static const char* getKindName(int32_t kind);
    static const char* getCallFailureName(int32_t failure);

protected:
    // A plain invoker: what do_call of a database record runs.
    typedef ErrorReturn<Variant> (*PlainInvoker)(SavedArguments& args);
    // A thing whose do_call does nothing but run the invoker held at this
    // address (when that is not null) points it here; the call forms then
    // run the invoker themselves and skip do_call's dispatch. Null for every
    // other thing.
    const PlainInvoker* plainInvoker = nullptr;

private:
    // do_call, or the plain invoker it would run.
    KV_ALWAYS_INLINE ErrorReturn<Variant> invoke(SavedArguments& args) const {
        if (plainInvoker) {
            if (PlainInvoker f = *plainInvoker)
                return f(args);
        }
        return do_call(args);
    }

    // Only ReflectorPtr takes and gives back references. Static things keep
    // these empty.
    virtual void acquireRef() const {}
    virtual void releaseRef() const {}

    friend class ReflectorPtr;
};

// ---- call forms ----------------------------------------------------------------

template <class T1>
KV_ALWAYS_INLINE inline ErrorReturn<Variant> IReflectedThing::call(T1 a1) const {
    SavedArguments args(std::in_place, a1);
    return invoke(args);
}

template <class T1, class T2>
KV_ALWAYS_INLINE inline ErrorReturn<Variant> IReflectedThing::call(T1 a1, T2 a2) const {
    SavedArguments args(std::in_place, a1, a2);
    return invoke(args);
}

template <class T1, class T2, class T3>
KV_ALWAYS_INLINE inline ErrorReturn<Variant> IReflectedThing::call(T1 a1, T2 a2, T3 a3) const {
    SavedArguments args(std::in_place, a1, a2, a3);
    return invoke(args);
}

template <class T1, class T2, class T3, class T4>
KV_ALWAYS_INLINE inline ErrorReturn<Variant> IReflectedThing::call(T1 a1, T2 a2, T3 a3, T4 a4) const {
    SavedArguments args(std::in_place, a1, a2, a3, a4);
    return invoke(args);
}
