/*
 * Runs the functions in eventList one after another, each with the owning entity as its argument.
 * beginSequence resets the position and fires function 0 at once. Each later doFrame adds the
 * frame's seconds to the time spent on the current function; once that time exceeds the function's
 * pause, the next function fires. The sequence stops when it runs out of functions or of pauses.
 * Both setters only append, so the lists are filled before beginSequence, and a second call
 * lengthens a list rather than replacing it.
 */
#include "game/events/ScriptedSequenceComponent.h"

#include "core/base/Assertions.h"
#include "core/base/FormatText.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "physics/triggers/NamedCalls.h"
#include "reflection/python/PythonSequences.h"

// Idle until beginSequence: doFrame does nothing while running is false.
ScriptedSequenceComponent::ScriptedSequenceComponent() : running(false), currentEvent(0), currentEventElapsed(0.0) {}

ScriptedSequenceComponent::~ScriptedSequenceComponent() = default;

void ScriptedSequenceComponent::fire(size_t index) {
    // A copy: the function may change the list while it runs.
    const ReflectorPtr event = eventList[index];
    // The parent is cast to an entity for the call, and the call's result is not looked at.
    NamedCalls::callFunction(event, {Variant(checked_handle_cast<Entity>(getParent()))});
}

void ScriptedSequenceComponent::beginSequence() {
    currentEvent = 0;
    currentEventElapsed = 0.0;
    // An empty function list leaves running false, so later frames return at once and nothing
    // fires.
    running = !eventList.empty();
    if (running)
        fire(0);
}

void ScriptedSequenceComponent::doFrame() {
    if (!running)
        return;
    // Time is counted before the checks below, so the frame that ends a pause also counts toward
    // it.
    currentEventElapsed += levelFrameSeconds(*this);
    // A function without its pause ends the sequence: there is no time after
    // which the next one would be due.
    if (currentEvent >= eventTimeList.size()) {
        running = false;
        return;
    }
    // Strictly greater. Example: pause 0.5 with frames of 0.2 s gives elapsed 0.2, 0.4, 0.6, so
    // the next function fires in the third frame.
    if (!(currentEventElapsed > eventTimeList[currentEvent]))
        return;
    // After the last function's pause has passed there is nothing left to fire, and the sequence
    // ends.
    ++currentEvent;
    if (currentEvent >= eventList.size()) {
        running = false;
        return;
    }
    // The excess over the pause is dropped: in the example above, 0.1 s does not carry into the
    // next pause.
    currentEventElapsed = 0.0;
    fire(currentEvent);
}

void ScriptedSequenceComponent::setEventList(PythonObject events) {
    // Counts every item, dropped ones included, so the warning gives the item's place in the
    // Python sequence.
    size_t index = 0;
    forEachItem(events, [&](const Variant& item) {
        ErrorReturn<ReflectorPtr> function = item.get<ReflectorPtr>();
        if (function.code.succeeded() && function.value)
            eventList.push_back(function.value);
        else
            KV_WARN(
                formatText("ScriptedSequenceComponent::setEventList: item %d of %s is not a function; "
                           "it is left out.",
                           int(index), getName()));
        ++index;
        return true;
    });
}

void ScriptedSequenceComponent::setEventTimeList(PythonObject events) {
    forEachNumberItem(events, [this](double pause) { eventTimeList.push_back(pause); });
}
