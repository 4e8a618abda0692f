#pragma once

#include "physics/bodies/RigidBody.h"
#include "reflection/runtime/EnableReflector.h"

// The body of a projectile: a rigid body that lives for `lifetime` seconds.
// Its step first takes the frame time off the lifetime; a bullet with no
// time left, or one below the ground (y < 0), has its entity murdered and
// does not move in that step. The lifetime is 0 after construction, so the
// creator of a bullet gives it one with setLifetime before its first step
// (a bullet without one is removed at once).
class BulletPhysics : public RigidBody {
    ENABLE_REFLECTOR_AND_DC(BulletPhysics)
public:
    // Refuses a lifetime that is not finite with a warning (a NaN one would
    // never run out).
    void setLifetime(float life);
    float getLifetime() const { return lifetime; }
    // The bullet's frame (see above): once a frame, the lifetime and the
    // ground; then, unless it expired, the rigid body moves.
    bool beginFrame(Seconds frameTime) override;
    void onLoadComplete() override;

protected:
    BulletPhysics();
    ~BulletPhysics() override;

private:
    // Murders the bullet's entity unless it is gone or dying already.
    void expire();

    float lifetime;
};
