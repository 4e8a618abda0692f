#pragma once

#include "ai/steering/SteeringOutput.h"
#include "core/level/SimpleComponent.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "core/time/TimeTypes.h"
#include "physics/shapes/RayCollision.h"
#include "reflection/runtime/EnableReflector.h"

class DebugCollectorComponent;
class Entity;
class PhysicsComponent;
class Quaternion;
class TransformComponent;

// The steering layer of a moving entity (key "steering"). Behaviours (seek
// and flee, pursue, arrive, wander, velocity matching, obstacle rays) are
// called by other code during the frame; each computes one output, scales it
// by the caller's weight and adds it to finalOutput. Once per frame doFrame
// applies the sum to the entity's body ("physics": its velocity and
// acceleration) and transform, and clears it. The alignment behaviours turn
// an orientation at once instead.
//
// A component that nobody tunes has limits of zero and asks for nothing; no
// tuning, however incomplete, makes a behaviour produce a value that is not
// a number.
class SteeringComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(SteeringComponent)
public:
    // One avoidance ray from the entity's position.
    struct AvoidRay {
        RayCollision collision;
        Vec4 ray;
    };

    void doFrame() override;
    // Seeks targetPos (flees it when leave) in the horizontal plane, facing
    // the body's velocity or lookAt when that is not zero.
    void updateSeek(Vec4 targetPos, float weight = 1.0F, Vec4 lookAt = Vec4(), bool leave = false);
    void updateSeparation(float weight = 1.0F);
    // Seeks where the target will be, facing the middle between the target
    // and that point.
    void updatePursue(Vec4 targetPos, Vec4 targetVel, float weight = 1.0F);
    // Slows down inside arriveSlowRadius and stops asking inside
    // arriveTargetRadius (hasArrived() then answers true).
    void updateArrive(Vec4 targetPos, float weight = 1.0F);
    // Every half second picks a new point on a circle ahead, then seeks it.
    void updateWander(Seconds frameTime, float weight = 1.0F);
    void updateVelocityMatch(Vec4 targetVelocity, float weight = 1.0F);
    // Turns the own transform towards the target entity's facing.
    void updateAlign(Handle<Entity> hTarget, Seconds frameTime);
    // Turns towards a direction (the parent follower's offset when the
    // entity has one, else the transform).
    void updateAlignWithVector(Vec4 targetOrientationVec, Seconds frameTime);
    void updateObstacleAvoidance(float weight = 1.0F);
    bool hasArrived() const { return arrived; }
    bool hasArrived(Vec4 pos) const;

    float getMaxSpeed() const { return maxSpeed; }
    float getMaxAccel() const { return maxAccel; }
    void setMaxSpeed(float speed) { maxSpeed = speed; }
    void setMaxAccel(float accel) { maxAccel = accel; }
    void setSeekWeight(float weight) { seekWeight = weight; }
    void setPursueWeight(float weight) { pursueWeight = weight; }
    void setSepWeight(float weight) { sepWeight = weight; }
    void setArriveWeight(float weight) { arriveWeight = weight; }
    void setAlignWeight(float weight) { alignWeight = weight; }
    void setWanderWeight(float weight) { wanderWeight = weight; }
    void setSepThreshold(float threshold) { sepThreshold = threshold; }
    void setArriveTargetRadius(float radius) { arriveTargetRadius = radius; }
    void setArriveSlowRadius(float radius) { arriveSlowRadius = radius; }
    void setTimeToTarget(float time) { timeToTarget = time; }
    void setWanderRate(float rate) { wanderRate = rate; }
    void setWanderOffset(float offset) { wanderOffset = offset; }
    void setWanderRadius(float radius) { wanderRadius = radius; }
    void setMaxPrediction(float prediction) { maxPrediction = prediction; }
    void setAlignMaxRotSpeed(float speed) { alignMaxRotSpeed = speed; }
    void setAlignTargetRadius(float radius) { alignTargetRadius = radius; }
    void setAlignSlowRadius(float radius) { alignSlowRadius = radius; }
    void setAvoidDistance(float distance) { avoidDistance = distance; }
    void setLookAhead(float look) { lookAhead = look; }
    void applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) override;

    // Engine code (not reflected in use): the accumulated output, the flock's
    // pursuit target and the wander state.
    const SteeringOutput& getFinalOutput() const { return finalOutput; }
    Vec4 getSteeringTarget() const { return steeringTarget; }
    void setSteeringTarget(Vec4 target) { steeringTarget = target; }
    Vec4 getWanderTarget() const { return wanderTarget; }
    const AvoidRay& getCentralRay() const { return centralRay; }

    void applySteering(SteeringOutput& sOutput);
    void clipAcceleration(SteeringOutput& sOutput);
    void clipVelocity(SteeringOutput& sOutput);

protected:
    SteeringComponent();
    ~SteeringComponent() override;

private:
    // The entity's "transform" and "physics", asked for several times per
    // behaviour. Each is kept once found and looked up again only when the
    // kept one has died, is dying, or no longer sits on this entity (ids are
    // never reused, so a kept handle that resolves is the same object).
    TransformComponent* transform() const;
    PhysicsComponent* body() const;
    // Turns `orientation` about the vertical axis towards the heading of
    // `target` (the forward direction is taken from `orientation`).
    void alignOrientation(Quaternion& orientation, Vec4 target, Seconds frameTime) const;

    Vec4 steeringTarget;
    SteeringOutput finalOutput;
    float maxSpeed;
    float maxAccel;
    Vec4 finalAccel;
    Vec4 finalVel;
    Vec4 finalOrientation;
    float seekWeight;
    float pursueWeight;
    float sepWeight;
    float arriveWeight;
    float alignWeight;
    float wanderWeight;
    Vec4 linear;
    float sepThreshold;
    float arriveTargetRadius;
    float arriveSlowRadius;
    float timeToTarget;
    bool arrived;
    float wanderOffset;
    float wanderRadius;
    float wanderOrientation;
    float wanderRate;
    Seconds wanderTime;
    Vec4 wanderTarget;
    float maxPrediction;
    float avoidDistance;
    float lookAhead;
    AvoidRay centralRay;
    AvoidRay whisker1;
    AvoidRay whisker2;
    float alignMaxRotSpeed;
    float alignTargetRadius;
    float alignSlowRadius;
    mutable Handle<TransformComponent> transformFound;
    mutable Handle<PhysicsComponent> bodyFound;
};
