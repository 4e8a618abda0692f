#pragma once

#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "physics/bodies/PhysicsComponent.h"
#include "physics/shapes/BoundingVolume.h"
#include "reflection/runtime/EnableReflector.h"

#include <list>

class DebugCollectorComponent;

// One body that a force volume is pushing.
struct ProjectileInfo {
    // The pushed body's volume; the body is the "physics" component of the
    // same entity.
    Handle<BoundingVolume> hBoundingVolume;
    // The volume was among the force volume's colliders at its last update.
    bool inVolume = false;
    // The body's damping before the push, given back when the entry goes.
    float originalDamping = 1.0f;
    // Added to the body's force accumulator at every update while inVolume.
    Vec4 force;
    // Given to the body at every update while inVolume (rigid bodies only).
    Vec4 angularVelocity;
    // The body itself, so its damping can be given back even when its volume
    // has gone.
    Handle<PhysicsComponent> hBody;
};

// Entries are appended at the end and removed from the middle while walked.
typedef std::list<ProjectileInfo> ProjectileContainer;
typedef ProjectileContainer::iterator ProjectileContainerIt;

// A box that throws the bodies inside it once a script arms it with
// triggerForce: at the next update that finds colliders, every collider with
// a body is taken in, gets a push along the volume's force direction (turned
// by the volume's own orientation) with a random spread, a random spin and a
// lowered damping. It is pushed again at every update while it stays inside,
// and gets its damping back once it has left and slowed below 0.1 in x and z.
// The base direction is (1, 1, 1) turned by forceOrientation when loading
// completes (and again at every debug draw).
class ForceVolumeComponent : public BoundingVolume {
    ENABLE_REFLECTOR_AND_DC(ForceVolumeComponent)
public:
    // The force step, then the ordinary update of the volume.
    void doFrame() override;
    // Makes the volume a container that tests only the player, and sets the
    // force direction from forceOrientation.
    void onLoadComplete() override;
    // One pass over the pushed bodies.
    void updateProjectiles();
    void applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) override;
    // Arms the volume; nothing else.
    void triggerForce() { addVolumes = true; }
    float getForceMagnitude() const { return forceMagnitude; }
    void setForceMagnitude(float magnitude) { forceMagnitude = magnitude; }
    float getDampingMultiplier() const { return dampingMultiplier; }
    void setDampingMultiplier(float multiplier) { dampingMultiplier = multiplier; }
    Vec4 getMaxForceOffset() const { return maxForceOffset; }
    void setMaxForceOffset(Vec4 offset) { maxForceOffset = offset; }
    Vec4 getMaxAngularVelocity() const { return maxAngularVelocity; }
    void setMaxAngularVelocity(Vec4 maxVel) { maxAngularVelocity = maxVel; }
    Quaternion getForceOrientation() const { return forceOrientation; }
    // The force direction follows at the next load completion or debug draw.
    void setForceOrientation(Quaternion orientation) { forceOrientation = orientation; }
    // Gives every pushed body that still resolves its damping back.
    void onMurder() override;

    Vec4 getForceDirection() const { return forceDirection; }
    Vec4 getForceDebugColor() const { return forceDebugColor; }
    bool isArmed() const { return addVolumes; }
    const ProjectileContainer& getProjectiles() const { return projectiles; }

protected:
    ForceVolumeComponent();
    ~ForceVolumeComponent() override;

private:
    // (1, 1, 1, 0) turned by forceOrientation, normalised.
    void computeForceDirection();
    // Takes every collider with a body in.
    void capture();

    bool addVolumes;
    float forceMagnitude;
    float dampingMultiplier;
    Vec4 forceDirection;
    Vec4 maxForceOffset;
    Vec4 maxAngularVelocity;
    Vec4 forceDebugColor;
    Quaternion forceOrientation;
    ProjectileContainer projectiles;
};
