/*
 * Keeps the list of reflection providers and resolves a type name by asking them in order; the
 * singleton is heap-allocated and never deleted.
 */
#include "reflection/runtime/Reflection.h"

#include "reflection/database/AutoReflector.h"
#include "reflection/runtime/IReflectionProvider.h"

Reflection_::Reflection_() {
    providers.push_back(&AutoReflector::getAutoReflector());
}

void Reflection_::addProvider(IReflectionProvider* provider) {
    if (provider)
        providers.push_back(provider);
}

ReflectorPtr Reflection_::getType(const String& name) const {
    for (IReflectionProvider* provider : providers) {
        ReflectorPtr found = provider->getType(name);
        if (found)
            return found;
    }
    return ReflectorPtr();
}

Reflection_& Reflection() {
    // Never deleted, so the registry survives static destruction.
    static Reflection_* instance = new Reflection_();
    return *instance;
}
