#include "ai/actions/Action.h"

#include "core/level/Entity.h"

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
    return duration - elapsedTime;
}

Handle<Entity> Action::getEntity() const {
    return checked_handle_cast<Entity>(getParent());
}
