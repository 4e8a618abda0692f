/*
 * Stores a script function and calls it with the owning entity when the event fires.
 */
#include "game/events/ScriptedEventComponent.h"

#include "core/level/Entity.h"
#include "physics/triggers/NamedCalls.h"

ScriptedEventComponent::ScriptedEventComponent() = default;

ScriptedEventComponent::~ScriptedEventComponent() = default;

void ScriptedEventComponent::setScriptedEvent(ReflectorPtr event) {
    scriptedEvent = event;
}

ReflectorPtr ScriptedEventComponent::getScriptedEvent() const {
    return scriptedEvent;
}

void ScriptedEventComponent::triggerEvent() {
    // Firing with no function set does nothing.
    if (!scriptedEvent)
        return;
    // A copy: the function may replace itself while it runs.
    const ReflectorPtr event = scriptedEvent;
    // The owning entity is passed as the only argument.
    NamedCalls::callFunction(event, {Variant(checked_handle_cast<Entity>(getParent()))});
}
