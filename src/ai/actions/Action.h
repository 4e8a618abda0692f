#pragma once

#include "ai/bt/BTTask.h"
#include "core/base/String.h"
#include "core/object/Handle.h"
#include "core/object/Object.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/EnableReflector.h"

typedef String ActionName;

// A per-frame activity that a behaviour tree runs through an action leaf
// (BTAction): the leaf calls update once each time it runs, with the level's
// "master" frame time, and maps the status. The leaf owns its action, sets
// itself as parentTask, makes the tree's entity the action's object parent
// (so an action finds its entity as its parent and its level above that),
// resets the action when it completes or fails and terminates it with the
// tree.
//
// Abstract: every action defines update and clone.
class Action : public Object {
    ENABLE_REFLECTOR(Action)
public:
    // One step; AS_InProgress to be run again.
    virtual ActionStatus update(Seconds frameTime) = 0;
    // percentDone 0, elapsedTime 0, currentStatus AS_InProgress.
    virtual void reset();
    // Calls reset (the subclass's, through the virtual call).
    virtual void terminate();
    // A copy of actionName.
    virtual String name() const;
    // A new action of the same class, made through its class record.
    virtual Handle<Action> clone() = 0;

    void incrementTime(double increment);
    // duration - elapsedTime.
    double timeLeft();

    void setParentTask(Handle<BTTask> task) { parentTask = task; }
    Handle<BTTask> getParentTask() const { return parentTask; }
    Seconds getElapsedTime() const { return elapsedTime; }
    ActionStatus getCurrentStatus() const { return currentStatus; }

protected:
    Action();
    ~Action() override;

    // The entity the action acts for: its object parent, or invalid.
    Handle<Entity> getEntity() const;

    Handle<BTTask> parentTask;
    Seconds elapsedTime;
    double duration;
    double percentDone;
    ActionName actionName;
    ActionStatus currentStatus;
};
