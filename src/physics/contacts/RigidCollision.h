#pragma once

#include "core/math/Matrix4.h"
#include "core/math/Vector.h"
#include "physics/contacts/Collision.h"

class PhysicsComponent;
class TransformComponent;

// A contact between two solid bodies: where they touch, along which normal
// and how deep. Resolving it pushes the bodies apart along the normal in
// proportion to their inverse masses and, when they approach, exchanges an
// impulse along the normal with restitution. Linear only: no friction, no
// spin from contacts, each contact on its own.
//
// A body is the "physics" component of a volume's entity, its position that
// of the entity's "transform". A body of inverse mass 0 is immovable. The
// player's body (a BV_PLAYER volume) takes no impulse: it loses the part of
// its velocity along the normal and keeps the rest.
class RigidCollision : public Collision {
public:
    // Defined here, as Collision's: see there.
    RigidCollision()
        : contactPos(),
          restitution(0.0f),
          contactNormal(),
          penetration(0.0f),
          worldToContact(),
          contactToWorld(),
          impulse(),
          relPosition{},
          contactVelocity(),
          linearMovement{0.0f, 0.0f},
          angularMovement{0.0f, 0.0f} {}
    ~RigidCollision() override = default;

    // generateContactMatrices, calculateRelPositions, setContactVelocity,
    // calculateImpulse, then resolvePenetration and resolveVelocities.
    // Bodies keep finite states: a contact whose normal or depth is not
    // finite is dropped with a warning, and a position or velocity that would
    // come out non-finite (an overflow) is not written.
    void resolve() override;
    // Moves each body along the normal by its share of the penetration
    // (inverse mass over the pair's sum); nothing when both are immovable.
    virtual void resolvePenetration();
    // Applies the impulse when the bodies approach along the normal.
    virtual void resolveVelocities();

    // Normalises the normal and builds contactToWorld (columns: normal and two
    // unit tangents) and its transpose worldToContact. A zero normal stays
    // zero and leaves the basis degenerate, which resolves to nothing.
    void generateContactMatrices();
    // The contact point relative to each body's position.
    void calculateRelPositions();
    // The velocity of the first body relative to the second, in contact
    // coordinates (x along the normal).
    void setContactVelocity();
    // The impulse on the first body; slow contacts (squared contact speed
    // below 0.01) lose their restitution and do not bounce.
    void calculateImpulse();
    // (v0 - v1) . normal; negative while the bodies approach.
    float separatingVelocity() const;

    bool operator<(const RigidCollision& rhs) const { return separatingVelocity() < rhs.separatingVelocity(); }
    bool operator>(const RigidCollision& rhs) const { return separatingVelocity() > rhs.separatingVelocity(); }

    Vec4 contactPos;
    float restitution;
    Vec4 contactNormal;  // from the second body towards the first
    float penetration;   // positive when overlapping
    Matrix4 worldToContact;
    Matrix4 contactToWorld;
    Vec4 impulse;  // of the first body, world space
    Vec4 relPosition[2];
    Vec4 contactVelocity;
    float linearMovement[2];
    float angularMovement[2];  // kept in the record; contacts do not spin bodies

private:
    // The body and transform of side i, each null when it does not resolve.
    struct Side {
        PhysicsComponent* body = nullptr;
        TransformComponent* transform = nullptr;
        bool volumeResolves = false;
        bool isPlayer = false;
    };
    Side side(int i) const;
};
