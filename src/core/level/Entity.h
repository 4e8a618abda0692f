#pragma once

#include "core/base/String.h"
#include "core/object/Handle.h"
#include "core/object/Object.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <utility>
#include <vector>

class AbstractComponent;

// A game object made of components: holds, under keys, the components
// attached to it, and is their parent in the object tree (so murdering an
// entity murders its components).
//
// Components are added through the level: addComponent finds the entity's
// Coordinator, asks it for its manager of the key and lets that manager
// construct and attach the component.
class Entity : public Object {
    ENABLE_REFLECTOR_AND_DC(Entity)
public:
    // One registration: the key and the component.
    typedef std::pair<String, Handle<AbstractComponent>> ComponentEntry;
    // In order of registration; keys are unique (the first registration
    // under a key stays) and entries are never removed: the entry of a dead
    // component stays and its handle stops resolving at its cremation.
    typedef std::vector<ComponentEntry> ComponentList;

    // The component of the first entry with that key (exact,
    // case-sensitive), or the invalid handle.
    Handle<AbstractComponent> getComponent(const String& managerName) const;
    // Creates a component of the class of that name and attaches it under
    // `managerName`; invalid when no reflected class bears the name (a
    // warning in the log), or as below.
    Handle<AbstractComponent> addComponent(const String& managerName, const String& componentClassName);
    // Creates a component of class `componentType` and attaches it under
    // `managerName` through the level's manager of that key. Invalid, with
    // nothing created, when the entity is in no level or the level has no
    // manager for the key.
    Handle<AbstractComponent> addComponent(const String& managerName, const ReflectorPtr& componentType);
    // The same, under a name of its own for scripts (which cannot choose
    // between overloads).
    Handle<AbstractComponent> addComponentRP(const String& managerName, const ReflectorPtr& componentType);
    // Lists `h` under `name` unless the name is taken already; the component
    // itself is not touched (its parent, name and manager stay as they are).
    void addComponent(const String& name, Handle<AbstractComponent> h);

    // The typed form for engine code: addComponent with T's class record,
    // the result as a Handle<T> (same id).
    template <class T>
    Handle<T> addComponent(const String& managerName) {
        return unchecked_handle_cast<T>(addComponent(managerName, ReflectorPtr(T::staticType)));
    }
    // The component under the key as a T; invalid also when it does not
    // resolve or is not a T.
    template <class T>
    Handle<T> getComponentAs(const String& managerName) const {
        return checked_handle_cast<T>(getComponent(managerName));
    }

    const ComponentList& getComponentList() const { return components; }

protected:
    Entity();
    ~Entity() override;

private:
    ComponentList components;
};
