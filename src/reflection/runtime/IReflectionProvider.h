#pragma once

#include "core/base/String.h"
#include "reflection/runtime/ReflectorPtr.h"

// One source of reflected things by name. The registry (Reflection_) asks its
// providers in order; the records' provider is always first.
class IReflectionProvider {
public:
    // The thing of that name, or null when this provider has none.
    virtual ReflectorPtr getType(const String& classname) const = 0;
    virtual ~IReflectionProvider() = default;
};
