#pragma once

#include "core/level/AbstractManager.h"
#include "reflection/runtime/EnableReflector.h"

// The manager of keys whose components need no per-frame work: it constructs
// components (as SimpleManager does) and keeps no record of them. Its
// components are still attached to their entities like any other.
class NullManager : public AbstractManager {
    ENABLE_REFLECTOR_AND_DC(NullManager)
public:
    // Empty: the keys it serves have no per-frame work.
    void doFrame() override;
    // Through the class record, with the default allocator and the default
    // allocation category.
    Handle<AbstractComponent> constructComponent(const ReflectorPtr& type) override;
    // Both empty: it keeps no record of its components.
    void addComponentToManager(Handle<AbstractComponent> component, Handle<Entity> entity) override;
    void removeComponentFromManager(Handle<AbstractComponent> component, Handle<Entity> entity) override;
    // Nothing: the component is not murdered.
    void destroyComponent(Handle<AbstractComponent> component) override;

protected:
    NullManager();
    ~NullManager() override;
};
