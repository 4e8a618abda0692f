#pragma once

#include "core/base/String.h"
#include "core/memory/Allocators.h"
#include "core/object/Handle.h"
#include "core/object/Object.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

class AbstractComponent;
class Entity;

// Owns the components of one key within one level.
//
// The level (Coordinator) creates its manager of a key on the first request
// for that key, from the manager class registered for the key: it names the
// manager key + "Manager", sets its key, makes it a child of the level,
// schedules its doFrame at the key's priority and then calls
// onAddToCoordinator. The manager decides how a component of its key is
// constructed, keeps whatever collection of its components it needs, and
// does the per-frame work.
//
// Managers hold components by handle only; they own none of them.
class AbstractManager : public Object {
    ENABLE_REFLECTOR(AbstractManager)
public:
    // Constructs a component of class `type` through this manager and
    // attaches it to `entity` under this manager's key: names it after the
    // key, parents it to the entity, records this manager in it, lists it in
    // the entity (unless the key is taken there already) and hands it to
    // addComponentToManager. Invalid, with nothing attached, when the entity
    // does not resolve or no component could be constructed.
    Handle<AbstractComponent> addComponentToEntity(const ReflectorPtr& type, Handle<Entity> entity);
    // The manager's work for one frame.
    virtual void doFrame() = 0;
    // Takes the component out of this manager and off its entity and
    // murders it. The entity's list of components keeps its entry.
    void removeComponentFromEntity(Handle<AbstractComponent> component);
    // Called once by the level after it has created, named, keyed and
    // parented the manager and scheduled its updater. Does nothing here.
    virtual void onAddToCoordinator();
    TimerTicks getFrameTime() const;
    // getFrameTime in milliseconds; 0.0 for 0.1 ms or less, and when no time
    // source can be had.
    float getFrameTimeMS() const;
    // Builds a component of class `type`, not yet attached; invalid when
    // nothing could be built.
    virtual Handle<AbstractComponent> constructComponent(const ReflectorPtr& type) = 0;
    // Takes an attached component into the manager.
    virtual void addComponentToManager(Handle<AbstractComponent> component, Handle<Entity> entity) = 0;
    // Lets go of a component.
    virtual void removeComponentFromManager(Handle<AbstractComponent> component, Handle<Entity> entity) = 0;
    // Disposes of a component.
    virtual void destroyComponent(Handle<AbstractComponent> component) = 0;

    // The component key this manager serves; empty until the level sets it.
    const String& getKey() const { return key; }
    // Set by the level when it creates the manager.
    void setKey(const String& newKey) { key = newKey; }

protected:
    AbstractManager();
    ~AbstractManager() override;

    // The usual construction of a component: through the class record, with
    // the default allocator and `category`. A null record, or a class that
    // is not a component, is reported and builds nothing.
    Handle<AbstractComponent> constructThroughRecord(const ReflectorPtr& type, AllocationCategory& category);
    // Murders the component unless it does not resolve or is dying already.
    static void murderComponent(Handle<AbstractComponent> component);

    String key;
    TimerTicks frameTime;
};
