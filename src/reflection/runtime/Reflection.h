#pragma once

#include "core/base/String.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <vector>

class IReflectionProvider;

// The type registry: turns a name into a reflected thing by asking its
// providers in the order they were added. The records' provider is added by
// the constructor; the script layer appends its own at start-up.
class Reflection_ {
public:
    typedef std::vector<IReflectionProvider*> ProviderList;

    // Appends a provider (not owned; it must live as long as the registry,
    // which is never destroyed). There is no way to remove one.
    void addProvider(IReflectionProvider* provider);
    // The first non-null answer of the providers, in order; null when none
    // knows the name.
    ReflectorPtr getType(const String& name) const;

    const ProviderList& getProviders() const { return providers; }

private:
    Reflection_();
    ~Reflection_() = delete;  // lives until the process ends
    Reflection_(const Reflection_&) = delete;
    Reflection_& operator=(const Reflection_&) = delete;

    ProviderList providers;

    friend Reflection_& Reflection();
};

// The one registry, created by the first call.
Reflection_& Reflection();
