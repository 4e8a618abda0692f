#pragma once

#include "audio/sound/IVelocitySource.h"
#include "core/level/SimpleComponent.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "core/object/StateRevision.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/EnableReflector.h"

class Entity;
class TransformComponent;

// The body of an entity, under the key "physics": a point mass with a
// velocity, a constant acceleration, a force accumulator, an inverse mass,
// damping and restitution. The level's "physics" manager adds gravity to the
// accumulator and runs the body's step once per frame, in one or more
// sub-steps (see StepPlan); the step moves the entity's "transform".
//
// Damping is a factor per second: a step of t seconds multiplies the velocity
// by damping^t (1 keeps it). An immovable body has inverse mass 0; masses and
// moments must be positive.
//
// The entity's sounds and the listener follow the body's velocity through
// IVelocitySource.
class PhysicsComponent : public SimpleComponent, public IVelocitySource {
    ENABLE_REFLECTOR_AND_DC(PhysicsComponent)
public:
    Vec4 getNetForce() const { return netForce; }
    Vec4 getVelocity() const override { return velocity; }
    Vec4 getAcceleration() const { return acceleration; }
    // 1 / inverse mass: infinite for an immovable body.
    float getMass() const { return 1.0f / inverseMass; }
    float getInverseMass() const { return inverseMass; }
    float getRadius() const { return radius; }
    float getRestitution() const { return restitution; }
    float getDamping() const { return damping; }
    Vec4 getAccLastFrame() const { return accLastFrame; }
    Handle<TransformComponent> getTransformComponent() const { return transComp; }

    // Every setter below is reachable from scripts. A value that is not
    // finite, or outside the setter's range, would spread NaN or runaway
    // speeds through the steps and contacts into positions: it is refused
    // with a warning naming the body and the setter, and the old value stays.
    //
    // The Vec4 forms copy all four components, the three-float forms set w 0.
    void setVelocity(Vec4 vel);
    void setVelocity(float x, float y, float z) { setVelocity(Vec4(x, y, z, 0.0f)); }
    void setAcceleration(Vec4 acc);
    void setAcceleration(float x, float y, float z) { setAcceleration(Vec4(x, y, z, 0.0f)); }
    // Inverse mass = 1 / m. A mass that is not positive would make the body
    // infinitely light (so would one so small that its inverse overflows):
    // it is refused. Use setInverseMass(0) for an immovable body.
    void setMass(float m);
    // 0 (immovable) or more.
    void setInverseMass(float m);
    // A factor per second from 0 (stops at once) to 1 (keeps the velocity).
    void setDamping(float d);
    // 0 or more.
    void setRadius(float r);
    // transComp = the entity's "transform" (invalid when there is none).
    void setTransformComponent();
    // From 0 (no bounce) to 1 (fully elastic).
    void setRestitution(float r);
    // netForce += force, all four components. A force that would make the
    // sum overflow is refused like one that is not finite.
    void addForce(const Vec4& force);
    // Empties the accumulators.
    virtual void clearAccumulator();
    // The step with the frame time of the level's "master" timer.
    void doFrame() override;
    // The body's step on its own, the whole frame in one sub-step:
    // beginFrame, then, when the body moves, advance and endFrame.
    void doFrame(Seconds frameTime);
    // The same.
    void integrate(Seconds frameTime) { doFrame(frameTime); }

    // ---- the step in parts. The physics manager takes a frame in equal
    // ---- sub-steps with the contacts resolved between them: each body
    // ---- begins the frame and advances by the first sub-step, then all
    // ---- advance by each further one, and end the frame after the last.
    // ---- A body type with a step of its own overrides these.

    // The body's work of the frame as a whole, once however many sub-steps
    // it takes (countdowns, fades, requests); answers whether the body moves
    // in this frame. One that does not keeps its accumulators. The point
    // mass moves when its entity has a transform.
    virtual bool beginFrame(Seconds frameTime);
    // One sub-step of `step` seconds under the forces accumulated for the
    // whole frame, which stay. The point mass moves with the velocity of the
    // previous sub-step, then integrates acceleration + netForce * inverse
    // mass and damps. The body never goes below y = 0 (its velocity is
    // kept). A force that would carry the body beyond finite numbers is
    // refused (refuseAccumulated), and a body whose own motion would stops
    // where it stands (stopRunaway): the body stays finite.
    virtual void advance(Seconds step);
    // After the frame's last sub-step. The point mass empties netForce.
    virtual void endFrame();
    // Caches the transform.
    void onLoadComplete() override;

    // ---- trigger targets: level scripts bind these to trigger volumes,
    // ---- which call them with the body that touched them (the player's)

    // The entity's object spawner (its "trigger" component) spawns its
    // object for phys; nothing when the entity has none.
    void useObjectSpawner(Handle<PhysicsComponent> phys);
    // Nothing: the bounding volume's members of the same names open and
    // close a parent door.
    void openParentDoor(Handle<PhysicsComponent> phys, Handle<Entity> hEntity);
    void closeParentDoor(Handle<PhysicsComponent> phys, Handle<Entity> hEntity);
    // The entity's sound trigger (its "trigger" component) plays its sound
    // for phys; nothing when the entity has none.
    void playSound(Handle<PhysicsComponent> phys);
    // The end of the game: queues the level "Credits" with the game loop,
    // which changes to it at the start of the next frame. The credits end
    // the program themselves.
    void splashCredits();
    // When phys is the player's body: the level's picture starts dissolving
    // into white and the player has won (its body stops); a player who has
    // won already is left alone.
    void hitCreditsTrigger(Handle<PhysicsComponent> phys);

protected:
    PhysicsComponent();
    ~PhysicsComponent() override;

    // "<entity>/<key>", the way a designer finds the body.
    String bodyName() const;
    // True when value is finite and within [low, high]; otherwise a warning
    // "<body>: <setter>(<value>) refused; <rule>." and false.
    bool acceptsValue(const char* setter, float value, float low, float high, const char* rule) const;
    // True when all four components are finite; otherwise the same warning.
    bool acceptsVector(const char* setter, const Vec4& value) const;
    // True when value is accepted (acceptsVector) and `sum`, what the named
    // accumulator would hold with it, is finite too; otherwise the warning
    // says that the accumulator would overflow.
    bool acceptsSum(const char* setter, const Vec4& value, const Vec4& sum, const char* accumulator) const;
    static bool isFinite(const Vec4& v);
    // A sub-step of `step` seconds under the accumulated force (and torque)
    // would carry the body beyond finite numbers: a warning names them and
    // they are emptied, so the frame goes on without them. Answers false,
    // silent, when there is nothing to refuse.
    virtual bool refuseAccumulated(Seconds step);
    // Even without them, the body's own motion would: a warning, and the
    // body stops where it stands (velocity 0).
    void stopRunaway(Seconds step);
    // Every body's sub-step keeps to one rule: `integrate` works the step's
    // results out into the caller's locals and answers whether they are
    // finite. When they are not, the accumulated push is refused and the
    // step worked out again without it; when even that fails, the body
    // stops (stopRunaway) and the answer is false: the caller then keeps
    // the body where it stands.
    template <class Integrate>
    bool integrateFinite(Seconds step, Integrate&& integrate) {
        if (integrate() || (refuseAccumulated(step) && integrate()))
            return true;
        stopRunaway(step);
        return false;
    }

    Vec4 velocity;
    Vec4 acceleration;
    Vec4 netForce;
    float inverseMass;
    float damping;
    float radius;       // kept for scripts; neither the step nor the tests read it
    Vec4 accLastFrame;  // the damped velocity change of the last step
    Handle<TransformComponent> transComp;

private:
    // Read by the volumes' placements (see StateRevision).
    StateRevision::Tracked<float> restitution;
};
