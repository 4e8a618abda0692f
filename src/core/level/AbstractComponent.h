#pragma once

#include "core/base/String.h"
#include "core/object/Handle.h"
#include "core/object/Object.h"
#include "reflection/runtime/EnableReflector.h"

class AbstractManager;
class Entity;

// The unit of behaviour and data of the engine. A component hangs under an
// Entity, is registered there under a key ("transform", "physics",
// "graphics2", ...) and is owned by the level's manager of that key.
//
// A component is attached by its manager (AbstractManager::
// addComponentToEntity, which Entity::addComponent calls): it is then named
// after the key, a child of its entity and listed in the entity under the
// key, so the path of a component is its entity's path, "/", the key.
// When it dies it leaves its manager in the first pass of the cremation,
// while its manager and entity still resolve.
//
// A bare AbstractComponent can be built through its class record; it has no
// parent and no manager until a manager attaches it.
class AbstractComponent : public Object {
    ENABLE_REFLECTOR_AND_DC(AbstractComponent)
public:
    // The component registered under `key` on this component's entity (the
    // handle as the entity stores it: it may no longer resolve). Invalid when
    // the component has no parent, the parent is not an Entity, or nothing is
    // registered under `key`.
    Handle<AbstractComponent> getSibling(const String& key) const;
    // Stores the owning manager; nothing else.
    void setManager(Handle<AbstractManager> manager);
    // Hook for components that must act when their entity begins to load.
    // Does nothing here.
    virtual void onLoadBegin();
    // The owning manager as stored (invalid until attached).
    Handle<AbstractManager> getManager() const;
    // Detaches the component from its manager: the manager lets go of it,
    // takes it off its entity and murders it. Nothing when the manager does
    // not resolve.
    void onMurder() override;

    // The sibling typed as T: invalid also when the sibling does not resolve
    // or is not a T.
    template <class T>
    Handle<T> getSiblingAs(const String& key) const {
        return checked_handle_cast<T>(getSibling(key));
    }

protected:
    AbstractComponent();
    ~AbstractComponent() override;

    Handle<AbstractManager> manager;
};
