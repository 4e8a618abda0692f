/*
 * Looks up and attaches an entity's components. Lookups scan the list in registration order.
 * Creation goes from class name to reflected class, then to the nearest Coordinator above the
 * entity, then to that level's manager for the key, which builds the component and attaches it to
 * this entity's handle. The string and script overloads all end in the ReflectorPtr overload.
 */
#include "core/level/Entity.h"

#include "core/base/Check.h"
#include "core/base/Logger.h"
#include "core/level/AbstractComponent.h"
#include "core/level/AbstractManager.h"
#include "core/level/Coordinator.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/Reflection.h"

Entity::Entity() = default;

Entity::~Entity() = default;

Handle<AbstractComponent> Entity::getComponent(const String& managerName) const {
    // The first match is the only one, since keys are unique. A dead component's entry still
    // matches, so the returned handle may not resolve.
    for (const ComponentEntry& entry : components)
        if (entry.first == managerName)
            return entry.second;
    return Handle<AbstractComponent>();
}

Handle<AbstractComponent> Entity::addComponent(const String& managerName, const String& componentClassName) {
    ReflectorPtr type = Reflection().getType(componentClassName);
    // An unknown name and a reflected thing of a kind other than class both return the invalid
    // handle after the warning.
    KV_CHECK_LOG(type && type->getKind() == IReflectedThing::CLASS, Logger_::I_WARNING, Handle<AbstractComponent>(),
                 "Entity %s: no component class named \"%s\".", getName(), componentClassName);
    return addComponent(managerName, type);
}

Handle<AbstractComponent> Entity::addComponent(const String& managerName, const ReflectorPtr& componentType) {
    // An entity outside any level gets the invalid handle, with nothing logged.
    Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    if (!level)
        return Handle<AbstractComponent>();
    // The level reports keys it does not know; a manager that has died since
    // it was created is reported here.
    Handle<AbstractManager> managerHandle = level->getManager(managerName);
    AbstractManager* manager = managerHandle.lookup().get();
    if (!manager) {
        // Only a valid handle that no longer resolves is logged here.
        if (managerHandle.isValid())
            KV_LOG(Logger_::I_ERROR,
                   formatText("Entity %s: the manager of \"%s\" no longer exists.", getName(), managerName));
        return Handle<AbstractComponent>();
    }
    // The manager does the construction and attaching; the entity only passes its own typed
    // handle.
    return manager->addComponentToEntity(componentType, getTypedHandle());
}

Handle<AbstractComponent> Entity::addComponentRP(const String& managerName, const ReflectorPtr& componentType) {
    return addComponent(managerName, componentType);
}

void Entity::addComponent(const String& name, Handle<AbstractComponent> h) {
    // A taken key makes this a silent no-op, so registering under "render" twice keeps the first
    // handle.
    for (const ComponentEntry& entry : components)
        if (entry.first == name)
            return;
    components.emplace_back(name, h);
}
