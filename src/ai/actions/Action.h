#pragma once

#include "ai/bt/BTTask.h"
#include "core/base/String.h"
#include "core/object/Handle.h"
#include "core/object/Object.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/EnableReflector.h"

class Coordinator;
class MessageType;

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
//
// How the game's per-frame actions use the base: an action keeps handles,
// never pointers, and resolves them on every use; anything it needs and
// cannot find makes the update answer AS_InvalidHandle. An action that never
// ends answers AS_InProgress otherwise. Its first update is marked by a flag
// of its own or by elapsedTime still being exactly 0 (the first update then
// adds the frame time once). Message handlers are subscribed in the first
// update with the global post office and never withdrawn. Its reset keeps
// elapsedTime (resetStatus), so first-update work is not repeated; clone
// makes a fresh default instance through the class record.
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
    // The level that owns the action (the nearest Coordinator above it).
    Handle<Coordinator> getLevel() const;
    // The level's entity at the path "Player", or invalid.
    Handle<Entity> getLevelPlayer() const;
    // percentDone 0 and currentStatus AS_InProgress; elapsedTime is kept.
    void resetStatus();
    // Binds the named member of this action and subscribes it to
    // `messageType` with the global post office. False when the member
    // cannot be bound.
    bool subscribe(MessageType& messageType, const String& handler);

    Handle<BTTask> parentTask;
    Seconds elapsedTime;
    double duration;
    double percentDone;
    ActionName actionName;
    ActionStatus currentStatus;
};
