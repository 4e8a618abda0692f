/*
 * Implements the base action's bookkeeping: a full reset and a status-only reset, time accounting,
 * finding the entity, level and level player through the object hierarchy, and binding a member as
 * a message handler.
 */
#include "ai/actions/Action.h"

#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/message/MessageType.h"
#include "core/message/PostOffice.h"

Action::Action() : elapsedTime(0.0), duration(0.0), percentDone(0.0), currentStatus(AS_InProgress) {}

Action::~Action() = default;

void Action::reset() {
    percentDone = 0.0;
    elapsedTime = 0.0;
    currentStatus = AS_InProgress;
}

void Action::terminate() {
    reset();
}

String Action::name() const {
    return actionName;
}

void Action::incrementTime(double increment) {
    elapsedTime += increment;
}

double Action::timeLeft() {
    // This goes negative once elapsedTime passes duration; with the default duration of 0 it
    // equals -elapsedTime.
    return duration - elapsedTime;
}

Handle<Entity> Action::getEntity() const {
    return checked_handle_cast<Entity>(getParent());
}

Handle<Coordinator> Action::getLevel() const {
    return getAncestorOfType<Coordinator>();
}

Handle<Entity> Action::getLevelPlayer() const {
    Coordinator* level = getLevel().lookup().get();
    if (!level)
        return Handle<Entity>();
    // This is the same search as ai_detail::playerOfLevel, started from this action.
    return checked_handle_cast<Entity>(level->getDescendantByPath("Player"_s));
}

void Action::resetStatus() {
    percentDone = 0.0;
    currentStatus = AS_InProgress;
}

bool Action::subscribe(MessageType& messageType, const String& handler) {
    ReflectorPtr bound = bind(handler);
    if (!bound)
        return false;
    PostOffice().registerMessageHandler(ReflectorPtr(&messageType), bound);
    return true;
}
