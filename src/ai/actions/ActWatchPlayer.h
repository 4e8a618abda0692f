#pragma once

#include "ai/actions/Action.h"
#include "core/math/Vector.h"

#include <vector>

class AbstractComponent;
class DebugCollectorComponent;
class SteeringComponent;
class TransformComponent;

// Turns its entity, through its "steering" component, to face the level's
// "Player", and copies the entity's orientation into the orientation offset
// of its "parentFollower" component. Never completes.
//
// The components are looked up once, at the first update with time in it
// (elapsedTime still 0); a missing entity, level or player then leaves
// invalid handles and every update answers AS_InvalidHandle. reset keeps
// elapsedTime, so the look-ups are not repeated.
class ActWatchPlayer : public Action {
    ENABLE_REFLECTOR_AND_DC(ActWatchPlayer)
public:
    void applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) override;
    ActionStatus update(Seconds frameTime) override;
    // percentDone 0 and currentStatus AS_InProgress; elapsedTime is kept.
    void reset() override;
    // A new watcher with its defaults; it does its own look-ups.
    Handle<Action> clone() override;
    // Does nothing.
    void calculateWatchRadius();

protected:
    ActWatchPlayer();
    ~ActWatchPlayer() override;

private:
    // The parent follower and the steering component belong to layers that
    // reach them by key and member name.
    Handle<AbstractComponent> hParentFollower;
    Handle<TransformComponent> hPlayerTransform;
    Handle<TransformComponent> hTransform;
    Handle<SteeringComponent> hSteering;
    float watchRadius;
    std::vector<Vec4> watchRadiusVecs;
};
