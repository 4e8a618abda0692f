#pragma once

#include "core/level/SimpleComponent.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/PythonObject.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <cstdint>
#include <vector>

// A chain of script functions played one after another with fixed pauses
// between them (component key "scriptedSequence"; it does not advance while
// the level is stopped). A level script fills the functions and the pauses,
// then calls beginSequence: the first function runs at once, each following
// one in the first frame in which more than the pause after its predecessor
// has passed on the level's "master" timer, at most one per frame. Every
// function gets the component's entity as its one argument; its result and
// its errors do not stop the sequence.
class ScriptedSequenceComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(ScriptedSequenceComponent)
public:
    // One step of a running sequence.
    void doFrame() override;
    // Starts (or restarts) at the first function, which runs at once. With
    // no function there is nothing to play and the sequence stays idle.
    void beginSequence();
    // Appends the callables of the Python sequence `events`; items that do
    // not convert to a function are dropped with a warning (the pauses are
    // still indexed by the position in this list).
    void setEventList(PythonObject events);
    // Appends the numbers of `events` as pauses in seconds: entry i is the
    // pause after function i. An item that is not a number raises to the
    // calling script (the numbers before it stay appended).
    void setEventTimeList(PythonObject events);

    bool isRunning() const { return running; }
    uint32_t getCurrentEvent() const { return currentEvent; }
    size_t getEventCount() const { return eventList.size(); }
    size_t getEventTimeCount() const { return eventTimeList.size(); }

protected:
    ScriptedSequenceComponent();
    ~ScriptedSequenceComponent() override;

private:
    // Calls function `index` with the entity.
    void fire(size_t index);

    std::vector<ReflectorPtr> eventList;
    std::vector<Seconds> eventTimeList;
    bool running;
    uint32_t currentEvent;
    Seconds currentEventElapsed;
};
