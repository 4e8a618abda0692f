/*
 * Links a component to its entity and its manager. getSibling looks the key up on the parent
 * entity, and the manager is only a stored handle. On murder, the component asks that manager to
 * remove it from its entity.
 */
#include "core/level/AbstractComponent.h"

#include "core/level/AbstractManager.h"
#include "core/level/Entity.h"

AbstractComponent::AbstractComponent() = default;

AbstractComponent::~AbstractComponent() = default;

Handle<AbstractComponent> AbstractComponent::getSibling(const String& key) const {
    Entity* entity = unchecked_handle_cast<Entity>(getParent()).lookup().get();
    if (!entity)
        return Handle<AbstractComponent>();
    return entity->getComponent(key);
}

void AbstractComponent::setManager(Handle<AbstractManager> newManager) {
    manager = newManager;
}

void AbstractComponent::onLoadBegin() {}

Handle<AbstractManager> AbstractComponent::getManager() const {
    return manager;
}

void AbstractComponent::onMurder() {
    AbstractManager* owner = manager.lookup().get();
    // A component whose manager does not resolve, such as one never attached, has nothing to leave
    // and just dies.
    if (!owner)
        return;
    owner->removeComponentFromEntity(getTypedHandle());
}
