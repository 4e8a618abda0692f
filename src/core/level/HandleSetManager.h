#pragma once

#include "core/level/AbstractManager.h"
#include "core/object/Handle.h"

#include <set>

// The base of the managers that keep their components as a set of handles
// of class T, ascending object id, no id twice: components are made through
// their class record (default allocator, default allocation category),
// added and removed by id (no class test here), and destroyed by murder
// (unless dying already; a murdered component stays in the set until its
// cremation detaches it).
//
// A subclass that keeps more than the set in step (an order of its own)
// overrides insertComponent and eraseComponent.
//
// The overrides are left out of the class records: scripts reach them
// through AbstractManager's, which dispatch to these.
template <class T>
class HandleSetManager : public AbstractManager {
public:
    typedef std::set<Handle<T>> ComponentSet;

    //! \cond
    Handle<AbstractComponent> constructComponent(const ReflectorPtr& type) override {
        return constructThroughRecord(type, defaultAllocationCategory);
    }
    void addComponentToManager(Handle<AbstractComponent> component, Handle<Entity>) override {
        if (component.isValid())
            insertComponent(unchecked_handle_cast<T>(component));
    }
    void removeComponentFromManager(Handle<AbstractComponent> component, Handle<Entity>) override {
        eraseComponent(unchecked_handle_cast<T>(component));
    }
    void destroyComponent(Handle<AbstractComponent> component) override { murderComponent(component); }
    //! \endcond

protected:
    HandleSetManager() = default;
    ~HandleSetManager() override = default;

    //! \cond
    virtual void insertComponent(const Handle<T>& component) { components.insert(component); }
    virtual void eraseComponent(const Handle<T>& component) { components.erase(component); }
    //! \endcond

    ComponentSet components;
};
