#include "core/level/AbstractManager.h"

#include "core/base/Check.h"
#include "core/base/Logger.h"
#include "core/level/AbstractComponent.h"
#include "core/level/Entity.h"
#include "core/system/SystemSystem.h"
#include "core/time/TimeSystem.h"
#include "reflection/runtime/IReflectedThing.h"

AbstractManager::AbstractManager() : frameTime(0) {}

AbstractManager::~AbstractManager() = default;

Handle<AbstractComponent> AbstractManager::addComponentToEntity(const ReflectorPtr& type, Handle<Entity> entity) {
    // Resolve first: nothing is built for an entity that is gone.
    if (!entity.lookup())
        return Handle<AbstractComponent>();

    // Whatever a manager's constructComponent answers is checked: only a
    // component can be attached.
    Handle<AbstractComponent> component = checked_handle_cast<AbstractComponent>(constructComponent(type));
    AbstractComponent* c = component.lookup().get();
    if (!c)
        return Handle<AbstractComponent>();

    c->setName(key);
    c->setParent(unchecked_handle_cast<Object>(entity));
    c->setManager(getTypedHandle());
    // The component's own hooks (hierarchy change) may have run scripts:
    // resolve the entity again rather than keep a pointer across them.
    if (Entity* e = entity.lookup().get())
        e->addComponent(key, component);
    addComponentToManager(component, entity);
    return component;
}

void AbstractManager::removeComponentFromEntity(Handle<AbstractComponent> component) {
    AbstractComponent* c = component.lookup().get();
    if (!c)
        return;
    removeComponentFromManager(component, checked_handle_cast<Entity>(c->getParent()));
    // removeComponentFromManager is virtual and may be script-driven: look
    // the component up again.
    c = component.lookup().get();
    if (!c)
        return;
    c->setParent(Handle<Object>());
    if (!c->isDying())
        c->murder();
}

void AbstractManager::onAddToCoordinator() {}

TimerTicks AbstractManager::getFrameTime() const {
    return frameTime;
}

float AbstractManager::getFrameTimeMS() const {
    TimeSystem* timeSystem = getSystemDeref<TimeSystem>();
    if (!timeSystem)
        return 0.0f;
    timeSystem->checkTPS();
    const TimerTicks ticksPerSecond = timeSystem->getTicksPerSecondCache();
    if (ticksPerSecond <= 0)
        return 0.0f;
    const double ms = static_cast<double>(frameTime) / static_cast<double>(ticksPerSecond) * 1000.0;
    return ms > 0.1 ? static_cast<float>(ms) : 0.0f;
}

Handle<AbstractComponent> AbstractManager::constructThroughRecord(const ReflectorPtr& type,
                                                                  AllocationCategory& category) {
    KV_CHECK_LOG(type, Logger_::I_ERROR, Handle<AbstractComponent>(), "Manager %s: no component class given.",
                 getName());
    // Building an object of another class and treating it as a component
    // would run component code on it: refuse before anything is built.
    KV_CHECK_LOG(type->isSubclassOf(ReflectorPtr(AbstractComponent::staticType)), Logger_::I_ERROR,
                 Handle<AbstractComponent>(), "Manager %s: %s is not a component class.", getName(), type->getName());
    return checked_handle_cast<AbstractComponent>(type->construct_a(DefaultAllocator(), category));
}

void AbstractManager::murderComponent(Handle<AbstractComponent> component) {
    AbstractComponent* c = component.lookup().get();
    if (c && !c->isDying())
        c->murder();
}
