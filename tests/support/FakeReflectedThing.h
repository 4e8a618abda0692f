#pragma once

// The common ground of the tests' reflected-thing doubles: every operation
// answers "nothing" (a function of no scope, no members, no properties, no
// provider, not constructible, a subclass of nothing, no argument types).
// A double names itself and says what a call does; it overrides the few
// other answers its test looks at.

#include "core/base/ErrorCode.h"
#include "core/base/String.h"
#include "core/object/Handle.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/PropertyDesc.h"
#include "reflection/runtime/ReflectorPtr.h"
#include "reflection/runtime/SavedArguments.h"
#include "reflection/runtime/Variant.h"

class FakeReflectedThing : public IReflectedThing {
public:
    Kind getKind() const override { return FUNCTION; }
    IReflectionProvider* getReflectionProvider() const override { return nullptr; }
    ReflectorPtr getEnclosingScope() const override { return ReflectorPtr(); }
    String getDefinitionLocation() const override { return String(); }
    ReflectorPtr getMember(const String&) const override { return ReflectorPtr(); }
    MemberList getMemberList() const override { return MemberList(); }
    PropertyList getPropertyList() const override { return PropertyList(); }
    ErrorReturn<PropertyDesc> getProperty(const String&) const override {
        return ErrorReturn<PropertyDesc>(ErrorCode::NO_SUCH_PROPERTY);
    }
    ReflectorPtr getOverriddenThing() const override { return ReflectorPtr(); }
    size_t getArgCount() const override { return 0; }
    TypeDescription getReturnType() const override { return nullptr; }
    TypeDescription getArgType(size_t) const override { return nullptr; }
    Handle<Object> construct_a(IAllocator&, AllocationCategory&) const override { return Handle<Object>(); }
    bool isSubclassOf(const ReflectorPtr&) const override { return false; }
};
